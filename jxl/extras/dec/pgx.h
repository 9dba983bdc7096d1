// PGX input: single-component raw images of 1 to 16 bits.
#pragma once

#include <cstdint>

#include "jxl/base/size_constraints.h"
#include "jxl/base/span.h"
#include "jxl/base/status.h"
#include "jxl/extras/color_hints.h"
#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

// Decodes an unsigned PGX file held in memory into one grey frame. Prints nothing on failure.
Status DecodeImagePGX(Span<const uint8_t> bytes, const ColorHints& color_hints,
                      PackedPixelFile* ppf, const SizeConstraints* constraints = nullptr);

}  // namespace extras
}  // namespace jxl
