#include "jxl/extras/dec/gif.h"

namespace jxl {
namespace extras {

bool CanDecodeGIF() { return true; }

// Placeholder until the reader lands.
Status DecodeImageGIF(Span<const uint8_t> /*bytes*/, const ColorHints& /*color_hints*/,
                      PackedPixelFile* /*ppf*/, const SizeConstraints* /*constraints*/) {
  return JXL_FAILURE("not yet built");
}

}  // namespace extras
}  // namespace jxl
