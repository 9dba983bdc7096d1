#include "jxl/extras/enc/alpha_blend.h"

namespace jxl::extras {

Status AlphaBlend(PackedPixelFile*, const float*) { return JXL_FAILURE("filled in next"); }

}  // namespace jxl::extras
