#include "jxl/extras/exif.h"

#include <cstddef>

namespace jxl {
namespace {

constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kTypeShort = 3;
constexpr size_t kEntrySize = 12;

// Reads and writes integers in the blob's own byte order.
class TiffBytes {
 public:
  TiffBytes(std::vector<uint8_t>& bytes, bool big_endian) : bytes_(bytes), big_endian_(big_endian) {}

  uint16_t Read16(size_t pos) const {
    const uint16_t a = bytes_[pos], b = bytes_[pos + 1];
    return big_endian_ ? static_cast<uint16_t>(a << 8 | b) : static_cast<uint16_t>(b << 8 | a);
  }
  uint32_t Read32(size_t pos) const {
    const uint32_t a = Read16(pos), b = Read16(pos + 2);
    return big_endian_ ? (a << 16 | b) : (b << 16 | a);
  }
  void Write16(size_t pos, uint16_t value) {
    const uint8_t high = static_cast<uint8_t>(value >> 8), low = static_cast<uint8_t>(value);
    bytes_[pos] = big_endian_ ? high : low;
    bytes_[pos + 1] = big_endian_ ? low : high;
  }

 private:
  std::vector<uint8_t>& bytes_;
  bool big_endian_;
};

}  // namespace

void ResetExifOrientation(std::vector<uint8_t>& exif) {
  const size_t size = exif.size();
  if (size < 12) return;
  bool big_endian;
  if (exif[0] == 0x4D && exif[1] == 0x4D && exif[2] == 0x00 && exif[3] == 0x2A) {
    big_endian = true;
  } else if (exif[0] == 0x49 && exif[1] == 0x49 && exif[2] == 0x2A && exif[3] == 0x00) {
    big_endian = false;
  } else {
    return;
  }
  TiffBytes tiff(exif, big_endian);
  // The directory offset comes from the file: compare in 64 bits so no sum can wrap.
  const uint64_t ifd = tiff.Read32(4);
  if (ifd < 8 || ifd + 14 > size) return;
  const uint16_t count = tiff.Read16(static_cast<size_t>(ifd));
  size_t pos = static_cast<size_t>(ifd) + 2;
  for (uint16_t i = 0; i < count; ++i, pos += kEntrySize) {
    // An entry must end before the blob does (one that ends exactly at its end is not read).
    if (pos >= size || size - pos <= kEntrySize) return;
    if (tiff.Read16(pos) != kOrientationTag) continue;
    if (tiff.Read16(pos + 2) == kTypeShort && tiff.Read32(pos + 4) == 1) tiff.Write16(pos + 8, 1);
    return;
  }
}

}  // namespace jxl
