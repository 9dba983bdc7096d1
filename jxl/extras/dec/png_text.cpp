/*
 * Extracts XMP and Exif from PNG text chunks. ApplyPngTextChunk picks the handling from the
 * keyword: an XMP packet is copied directly, while a raw profile first goes through
 * DecodeRawProfile, which turns its hexadecimal text into bytes. Malformed or unrelated chunks
 * leave the metadata as it was, and a later valid chunk replaces an earlier one of the same kind.
 */
#include "jxl/extras/dec/png_text.h"

#include <cstring>

namespace jxl {
namespace extras {
namespace {

constexpr std::string_view kRawProfilePrefix = "Raw profile type ";
constexpr size_t kMaxRawProfileType = 20;
constexpr size_t kBytesPerLine = 36;
constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

// Lower-case hexadecimal only; upper-case digits make the profile invalid.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool DecodeRawProfile(std::string_view text, std::vector<uint8_t>* bytes) {
  size_t pos = 0;
  if (text.empty() || text[pos++] != '\n') return false;
  // The name line is skipped without being compared with the keyword.
  const size_t name_end = text.find('\n', pos);
  if (name_end == std::string_view::npos) return false;
  pos = name_end + 1;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  size_t length = 0;
  size_t digits = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // Eight digits cap the length at 99999999, so the size arithmetic below cannot overflow even
    // with a 32-bit size_t.
    if (++digits > 8) return false;
    length = length * 10 + (text[pos++] - '0');
  }
  if (digits == 0) return false;
  // One LF per line of 36 bytes, two digits per byte, and the final LF.
  const size_t expected = (length + kBytesPerLine - 1) / kBytesPerLine + 2 * length + 1;
  // For 40 bytes the rest must be 2 line feeds, 80 digits and the final line feed, 83 characters.
  // This exact match bounds the allocation by the input and lets the loop index without further
  // range checks. Length 0 leaves just the final line feed and gives an empty profile.
  if (text.size() - pos != expected) return false;

  std::vector<uint8_t> decoded(length);
  for (size_t i = 0; i < length; ++i) {
    // The position advances past a line feed only at i = 0, 36, 72 and so on, thanks to the
    // short-circuit.
    if (i % kBytesPerLine == 0 && text[pos++] != '\n') return false;
    const int high = HexValue(text[pos]);
    const int low = HexValue(text[pos + 1]);
    if (high < 0 || low < 0) return false;
    decoded[i] = static_cast<uint8_t>(high * 16 + low);
    pos += 2;
  }
  if (text[pos] != '\n') return false;
  *bytes = std::move(decoded);
  return true;
}

void ApplyPngTextChunk(std::string_view key, std::string_view text, PackedMetadata* metadata) {
  if (key.find("XML:com.adobe.xmp") != std::string_view::npos) {
    metadata->xmp.assign(text.begin(), text.end());
    return;
  }
  if (key.substr(0, kRawProfilePrefix.size()) != kRawProfilePrefix) return;
  // The type is cut to 20 characters, still long enough that an overlong name cannot match either
  // accepted one.
  const std::string_view type = key.substr(kRawProfilePrefix.size(), kMaxRawProfileType);
  if (type != "exif" && type != "xmp") return;
  std::vector<uint8_t> profile;
  if (!DecodeRawProfile(text, &profile)) return;
  if (type == "exif") {
    // The six-byte marker is dropped so that the stored Exif begins with the data after it; a
    // profile without the marker is kept whole.
    if (profile.size() >= sizeof(kExifHeader) &&
        memcmp(profile.data(), kExifHeader, sizeof(kExifHeader)) == 0) {
      profile.erase(profile.begin(), profile.begin() + sizeof(kExifHeader));
    }
    metadata->exif = std::move(profile);
  } else {
    metadata->xmp = std::move(profile);
  }
}

}  // namespace extras
}  // namespace jxl
