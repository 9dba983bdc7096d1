// OpenEXR input: not built in; the entry points exist so the dispatch can name the format.
#pragma once

#include <cstdint>

#include "jxl/base/size_constraints.h"
#include "jxl/base/span.h"
#include "jxl/base/status.h"
#include "jxl/extras/color_hints.h"
#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

// Always false in this build.
bool CanDecodeEXR();

// Always fails: there is no EXR reader in this build.
Status DecodeImageEXR(Span<const uint8_t> bytes, const ColorHints& color_hints,
                      PackedPixelFile* ppf, const SizeConstraints* constraints = nullptr);

}  // namespace extras
}  // namespace jxl
