// PGX output: one grey component per file, 8 or 16 bits, big-endian samples.
#pragma once

#include <memory>

#include "jxl/extras/enc/encode.h"

namespace jxl::extras {

std::unique_ptr<Encoder> GetPGXEncoder();

}  // namespace jxl::extras
