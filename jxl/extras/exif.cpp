#include "jxl/extras/exif.h"

namespace jxl {
namespace {

constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kTypeShort = 3;
constexpr size_t kEntrySize = 12;

bool IsBigEndianTiff(const std::vector<uint8_t>& b) {
  return b[0] == 0x4D && b[1] == 0x4D && b[2] == 0x00 && b[3] == 0x2A;
}
bool IsLittleEndianTiff(const std::vector<uint8_t>& b) {
  return b[0] == 0x49 && b[1] == 0x49 && b[2] == 0x2A && b[3] == 0x00;
}

// Integers in the blob's own byte order; callers check that the bytes lie inside the blob.
uint16_t Read16(const std::vector<uint8_t>& bytes, size_t pos, bool big_endian) {
  const uint16_t a = bytes[pos], b = bytes[pos + 1];
  return big_endian ? static_cast<uint16_t>(a << 8 | b) : static_cast<uint16_t>(b << 8 | a);
}
uint32_t Read32(const std::vector<uint8_t>& bytes, size_t pos, bool big_endian) {
  const uint32_t first = Read16(bytes, pos, big_endian), second = Read16(bytes, pos + 2, big_endian);
  return big_endian ? (first << 16 | second) : (second << 16 | first);
}

}  // namespace

bool HasTiffHeader(const std::vector<uint8_t>& exif) {
  return exif.size() >= 12 && (IsBigEndianTiff(exif) || IsLittleEndianTiff(exif));
}

std::optional<ExifOrientationEntry> FindExifOrientation(const std::vector<uint8_t>& exif) {
  if (!HasTiffHeader(exif)) return std::nullopt;
  const bool big_endian = IsBigEndianTiff(exif);
  const size_t size = exif.size();
  // The directory offset comes from the file: compare in 64 bits so no sum can wrap.
  const uint64_t ifd = Read32(exif, 4, big_endian);
  if (ifd < 8 || ifd + 14 > size) return std::nullopt;
  const uint16_t count = Read16(exif, static_cast<size_t>(ifd), big_endian);
  size_t pos = static_cast<size_t>(ifd) + 2;
  for (uint16_t i = 0; i < count; ++i, pos += kEntrySize) {
    // An entry must end before the blob does (one that ends exactly at its end is not read).
    if (pos >= size || size - pos <= kEntrySize) return std::nullopt;
    if (Read16(exif, pos, big_endian) != kOrientationTag) continue;
    if (Read16(exif, pos + 2, big_endian) == kTypeShort && Read32(exif, pos + 4, big_endian) == 1) {
      return ExifOrientationEntry{pos + 8, big_endian};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

uint16_t ReadExifOrientation(const std::vector<uint8_t>& exif, const ExifOrientationEntry& entry) {
  return Read16(exif, entry.value_pos, entry.big_endian);
}

void ResetExifOrientation(std::vector<uint8_t>& exif) {
  const std::optional<ExifOrientationEntry> entry = FindExifOrientation(exif);
  if (!entry) return;
  exif[entry->value_pos] = entry->big_endian ? 0 : 1;
  exif[entry->value_pos + 1] = entry->big_endian ? 1 : 0;
}

}  // namespace jxl
