// GIF input (still images and animations).
#pragma once

#include <cstdint>

#include "jxl/base/size_constraints.h"
#include "jxl/base/span.h"
#include "jxl/base/status.h"
#include "jxl/extras/color_hints.h"
#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

// Whether this build reads GIF input.
bool CanDecodeGIF();

// Decodes a GIF file held in memory. Each image becomes one RGB frame; transparency becomes each
// frame's first extra-channel image while the file's extra-channel list stays empty. Prints only
// the one line about unsupported dispose-to-0 frames.
Status DecodeImageGIF(Span<const uint8_t> bytes, const ColorHints& color_hints,
                      PackedPixelFile* ppf, const SizeConstraints* constraints = nullptr);

}  // namespace extras
}  // namespace jxl
