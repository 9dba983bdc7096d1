#include "jxl/zellenc/exif_tiff.h"

#include <cstddef>

namespace jxl {
namespace extras {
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

class TiffReader {
 public:
  TiffReader(const std::vector<uint8_t>& bytes, bool big_endian)
      : bytes_(bytes), big_endian_(big_endian) {}

  // Callers check that the bytes lie inside the blob.
  uint16_t U16(size_t pos) const {
    const uint16_t a = bytes_[pos], b = bytes_[pos + 1];
    return big_endian_ ? uint16_t(a << 8 | b) : uint16_t(b << 8 | a);
  }
  uint32_t U32(size_t pos) const {
    const uint32_t hi = U16(big_endian_ ? pos : pos + 2);
    const uint32_t lo = U16(big_endian_ ? pos + 2 : pos);
    return hi << 16 | lo;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  bool big_endian_;
};

}  // namespace

bool HasTiffHeader(const std::vector<uint8_t>& exif) {
  return exif.size() >= 12 && (IsBigEndianTiff(exif) || IsLittleEndianTiff(exif));
}

std::vector<uint8_t> ExifBoxPayload(const std::vector<uint8_t>& exif) {
  std::vector<uint8_t> payload;
  if (!HasTiffHeader(exif)) return payload;
  payload.reserve(exif.size() + 4);
  payload.assign(4, 0);
  payload.insert(payload.end(), exif.begin(), exif.end());
  return payload;
}

std::optional<uint32_t> ExifOrientation(const std::vector<uint8_t>& exif) {
  if (!HasTiffHeader(exif)) return std::nullopt;
  const TiffReader tiff(exif, IsBigEndianTiff(exif));
  const size_t size = exif.size();
  // The directory offset comes from the file: compare in subtraction form so nothing wraps.
  const uint64_t offset = tiff.U32(4);
  if (size < 14 || offset < 8 || offset > size - 14) return std::nullopt;
  const uint16_t count = tiff.U16(offset);
  size_t pos = offset + 2;
  for (uint16_t i = 0; i < count && pos < size && size - pos > kEntrySize; ++i, pos += kEntrySize) {
    if (tiff.U16(pos) != kOrientationTag) continue;
    const uint16_t type = tiff.U16(pos + 2);
    const uint32_t values = tiff.U32(pos + 4);
    const uint16_t value = tiff.U16(pos + 8);
    if (type == kTypeShort && values == 1 && value >= 1 && value <= 8) return value;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace extras
}  // namespace jxl
