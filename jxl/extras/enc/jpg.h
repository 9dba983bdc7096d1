// JPEG output (.jpg, .jpeg) through libjpeg-turbo. Options: "q" (quality, default 100),
// "chroma_subsampling" (444, 420, 422, 440), "optimize" ("OFF" turns it off), "progressive"
// (-1 sequential, 0 the library's progression, 1..6 our scan scripts), "jpeg_encoder"
// ("libjpeg"; "sjpeg" is not built and fails).
#pragma once

#include <memory>

#include "jxl/extras/enc/encode.h"

namespace jxl::extras {

std::unique_ptr<Encoder> GetJPEGEncoder();

}  // namespace jxl::extras
