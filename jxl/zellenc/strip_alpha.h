// Alpha stripping done before encoding, for encoders that lack the alpha-stripping setting.
#pragma once

#include "jxl/base/status.h"
#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

// Mode 1 removes the alpha channel of every frame; mode 2 removes it when every alpha sample of
// every frame is fully opaque; -1 and 0 keep it. Alpha kept as an extra channel other than the
// image's own alpha is not touched. Fails only when a smaller image cannot be allocated.
Status StripAlpha(int mode, PackedPixelFile* ppf);

// Whether every alpha sample of every frame is at its maximum value.
bool AlphaIsOpaque(const PackedPixelFile& ppf);

}  // namespace extras
}  // namespace jxl
