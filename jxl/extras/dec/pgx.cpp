#include "jxl/extras/dec/pgx.h"

namespace jxl {
namespace extras {

// Placeholder until the reader lands.
Status DecodeImagePGX(Span<const uint8_t> /*bytes*/, const ColorHints& /*color_hints*/,
                      PackedPixelFile* /*ppf*/, const SizeConstraints* /*constraints*/) {
  return JXL_FAILURE("not yet built");
}

}  // namespace extras
}  // namespace jxl
