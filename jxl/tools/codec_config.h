// The one-line description of library version, processor targets and compiler printed at the
// start of the JPEG XL programs and for --version.
#pragma once

#include <cstdint>
#include <string>

namespace jpegxl::tools {

// The tools' own version; "(unknown)" is left out of the banner.
inline constexpr char kJpegxlVersion[] = "(unknown)";

// `lib_version` is the library's packed version (major * 1000000 + minor * 1000 + patch, as
// JxlDecoderVersion() returns it), or 0 to leave the version out.
std::string CodecConfigString(uint32_t lib_version);

}  // namespace jpegxl::tools
