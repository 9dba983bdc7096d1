// NumPy output: all frames as one float32 array (frames, ysize, xsize, channels), the preview as
// a second array, and a JSON description in EncodedImage::metadata.
#pragma once

#include <memory>

#include "jxl/extras/enc/encode.h"

namespace jxl::extras {

std::unique_ptr<Encoder> GetNumPyEncoder();

}  // namespace jxl::extras
