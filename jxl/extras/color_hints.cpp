#include "jxl/extras/color_hints.h"

namespace jxl {
namespace extras {

Status ApplyColorHints(const ColorHints& /*color_hints*/, bool /*color_already_set*/,
                       bool /*is_gray*/, PackedPixelFile* /*ppf*/) {
  return JXL_FAILURE("not built yet");
}

}  // namespace extras
}  // namespace jxl
