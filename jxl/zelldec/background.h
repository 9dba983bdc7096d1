// The --background colour of alpha blending.
#pragma once

#include <string>

namespace jpegxl::tools {

// "black", "white" or "#RRGGBB" into three components in 0..1; false for anything else.
bool ParseBackgroundColor(const std::string& text, float rgb[3]);

}  // namespace jpegxl::tools
