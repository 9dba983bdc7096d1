#include "jxl/extras/enc/jpg.h"

namespace jxl::extras {

std::unique_ptr<Encoder> GetJPEGEncoder() { return nullptr; }  // filled in next

}  // namespace jxl::extras
