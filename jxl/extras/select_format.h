// Choosing the pixel format in which a JPEG XL image is decoded for a writer.
#pragma once

#include <jxl/codestream_header.h>
#include <jxl/types.h>

#include <vector>

#include "jxl/base/status.h"

namespace jxl {
namespace extras {

// Among the accepted formats of the image's channel count (alpha kept if possible, grey widened to
// RGB if needed): the smallest depth at or above info.bits_per_sample, else the deepest one below;
// the first in the list among equal depths. Fails when none fits (*format untouched) or when a
// candidate has an invalid data type.
Status SelectFormat(const std::vector<JxlPixelFormat>& accepted_formats, const JxlBasicInfo& info,
                    JxlPixelFormat* format);

}  // namespace extras
}  // namespace jxl
