// Textual colour descriptions such as "RGB_D65_SRG_Rel_SRG" (colour space, white point,
// primaries, rendering intent, transfer function) and the aliases sRGB, Adobe98, ProPhoto,
// DisplayP3, Rec2100PQ and Rec2100HLG.
#pragma once

#include <jxl/color_encoding.h>

#include <string>

#include "jxl/base/status.h"

namespace jxl {

// Fails without a message on a malformed description; *encoding then holds what was parsed so far.
Status ParseDescription(const std::string& description, JxlColorEncoding* encoding);

}  // namespace jxl
