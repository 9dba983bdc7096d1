#include "jxl/extras/enc/pgx.h"

namespace jxl::extras {

std::unique_ptr<Encoder> GetPGXEncoder() { return nullptr; }  // filled in next

}  // namespace jxl::extras
