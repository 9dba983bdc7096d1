// PNG and animated PNG output (.png, .apng).
#pragma once

#include <memory>

#include "jxl/extras/enc/encode.h"

namespace jxl::extras {

std::unique_ptr<Encoder> GetAPNGEncoder();

}  // namespace jxl::extras
