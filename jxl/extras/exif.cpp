#include "jxl/extras/exif.h"

namespace jxl {

void ResetExifOrientation(std::vector<uint8_t>& /*exif*/) {}

}  // namespace jxl
