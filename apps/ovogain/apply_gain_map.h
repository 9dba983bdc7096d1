// Rendering an image with a gain map at one HDR headroom, shared by tonemap and swapbase.
#pragma once

#include <avif/avif.h>

namespace avif {

// Applies the gain map of `image` at `headroom` and writes the result into `out`, whose size,
// depth, format and CICP the caller has set (the rendering uses its primaries and transfer).
// When `clli` is not null the library computes the result's light level into it. Failures are
// printed with the library's reason.
avifResult ApplyGainMapInto(const avifImage& image, float headroom, avifImage* out,
                            avifContentLightLevelInformationBox* clli);

}  // namespace avif
