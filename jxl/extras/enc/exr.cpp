/*
 * Stub factory: callers must test its result before using it.
 */
#include "jxl/extras/enc/exr.h"

namespace jxl::extras {

std::unique_ptr<Encoder> GetEXREncoder() { return nullptr; }

}  // namespace jxl::extras
