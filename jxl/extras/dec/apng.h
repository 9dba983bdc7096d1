// PNG and animated PNG input.
#pragma once

#include <cstdint>

#include "jxl/base/size_constraints.h"
#include "jxl/base/span.h"
#include "jxl/base/status.h"
#include "jxl/extras/color_hints.h"
#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

// Whether this build reads PNG and APNG input.
bool CanDecodeAPNG();

// Decodes a PNG or APNG file held in memory. APNG disposal and blending become JPEG XL frame
// references; prints nothing on failure.
Status DecodeImageAPNG(Span<const uint8_t> bytes, const ColorHints& color_hints,
                       PackedPixelFile* ppf, const SizeConstraints* constraints = nullptr);

}  // namespace extras
}  // namespace jxl
