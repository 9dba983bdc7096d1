#include "jxl/extras/enc/apng.h"

namespace jxl::extras {

std::unique_ptr<Encoder> GetAPNGEncoder() { return nullptr; }  // filled in next

}  // namespace jxl::extras
