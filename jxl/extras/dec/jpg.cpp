#include "jxl/extras/dec/jpg.h"

namespace jxl {
namespace extras {

bool CanDecodeJPG() { return true; }

// Placeholder until the reader lands.
Status DecodeImageJPG(Span<const uint8_t> /*bytes*/, const ColorHints& /*color_hints*/,
                      PackedPixelFile* /*ppf*/, const SizeConstraints* /*constraints*/,
                      const JPGDecompressParams* /*dparams*/) {
  return JXL_FAILURE("not yet built");
}

}  // namespace extras
}  // namespace jxl
