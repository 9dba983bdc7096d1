// Metadata carried in PNG text chunks: XMP packets and ImageMagick-style raw profiles.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

// Decodes the text of a "Raw profile type ..." chunk: LF, a name line, optional spaces, a decimal
// length of at most 8 digits, then the bytes as lower-case hexadecimal in lines of 36 bytes each
// introduced by LF, and a final LF. False (and `bytes` untouched) on any deviation.
bool DecodeRawProfile(std::string_view text, std::vector<uint8_t>* bytes);

// Takes Exif or XMP from one text chunk; other chunks are ignored.
void ApplyPngTextChunk(std::string_view key, std::string_view text, PackedMetadata* metadata);

}  // namespace extras
}  // namespace jxl
