// Display names of the JPEG XL enumeration values that the report prints.
#pragma once

#include <cstdint>

namespace zellinfo {

// Extra-channel type; values beyond the known ones get a hint to update the library.
const char* ExtraChannelTypeName(uint32_t type);
// Orientation 1 to 8; nullptr outside that range.
const char* OrientationName(uint32_t orientation);

// Colour-encoding fields; "ERROR" for a value with no name.
const char* ColorSpaceName(uint32_t color_space);
const char* WhitePointName(uint32_t white_point);
const char* PrimariesName(uint32_t primaries);
const char* TransferFunctionName(uint32_t transfer_function);
const char* RenderingIntentName(uint32_t rendering_intent);

}  // namespace zellinfo
