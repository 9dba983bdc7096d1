#include "jxl/extras/dec/exr.h"

namespace jxl {
namespace extras {

bool CanDecodeEXR() { return false; }

Status DecodeImageEXR(Span<const uint8_t> /*bytes*/, const ColorHints& /*color_hints*/,
                      PackedPixelFile* /*ppf*/, const SizeConstraints* /*constraints*/) {
  return JXL_FAILURE("EXR input is not built in");
}

}  // namespace extras
}  // namespace jxl
