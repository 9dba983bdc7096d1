#include "jxl/extras/select_format.h"

namespace jxl {
namespace extras {

Status SelectFormat(const std::vector<JxlPixelFormat>& /*accepted_formats*/,
                    const JxlBasicInfo& /*info*/, JxlPixelFormat* /*format*/) {
  return JXL_FAILURE("not built yet");
}

}  // namespace extras
}  // namespace jxl
