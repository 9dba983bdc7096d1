// OpenEXR output is not built: the factory always yields null.
#pragma once

#include <memory>

#include "jxl/extras/enc/encode.h"

namespace jxl::extras {

std::unique_ptr<Encoder> GetEXREncoder();

}  // namespace jxl::extras
