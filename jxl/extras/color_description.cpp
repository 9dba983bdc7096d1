#include "jxl/extras/color_description.h"

namespace jxl {

Status ParseDescription(const std::string& /*description*/, JxlColorEncoding* /*encoding*/) {
  return JXL_FAILURE("not built yet");
}

}  // namespace jxl
