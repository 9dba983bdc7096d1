#include "jxl/extras/dec/apng.h"

namespace jxl {
namespace extras {

bool CanDecodeAPNG() { return true; }

// Placeholder until the reader lands.
Status DecodeImageAPNG(Span<const uint8_t> /*bytes*/, const ColorHints& /*color_hints*/,
                      PackedPixelFile* /*ppf*/, const SizeConstraints* /*constraints*/) {
  return JXL_FAILURE("not yet built");
}

}  // namespace extras
}  // namespace jxl
