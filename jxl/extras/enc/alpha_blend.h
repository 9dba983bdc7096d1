// Compositing onto a solid background, so that a writer receives an opaque image.
#pragma once

#include "jxl/base/status.h"
#include "jxl/extras/packed_image.h"

namespace jxl::extras {

// Blends every frame and the preview whose colour image carries interleaved alpha onto
// `background` (three floats 0..1: red, green, blue; grey uses the first) and clears the file's
// alpha. Colour that the file marks as premultiplied (info.alpha_premultiplied) is blended as
// such, so callers may hand over the decoder's output either way.
Status AlphaBlend(PackedPixelFile* ppf, const float* background);

}  // namespace jxl::extras
