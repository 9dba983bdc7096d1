#include "jxl/extras/enc/npy.h"

namespace jxl::extras {

std::unique_ptr<Encoder> GetNumPyEncoder() { return nullptr; }  // filled in next

}  // namespace jxl::extras
