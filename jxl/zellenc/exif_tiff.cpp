/*
 * Wraps an Exif blob for its container box and extracts its orientation, leaving the TIFF parsing
 * to the helpers from exif.h.
 */
#include "jxl/zellenc/exif_tiff.h"

#include "jxl/extras/exif.h"

namespace jxl {
namespace extras {

std::vector<uint8_t> ExifBoxPayload(const std::vector<uint8_t>& exif) {
  std::vector<uint8_t> payload;
  if (!HasTiffHeader(exif)) return payload;
  payload.reserve(exif.size() + 4);
  payload.assign(4, 0);
  payload.insert(payload.end(), exif.begin(), exif.end());
  return payload;
}

std::optional<uint32_t> ExifOrientation(const std::vector<uint8_t>& exif) {
  const std::optional<ExifOrientationEntry> entry = FindExifOrientation(exif);
  if (!entry) return std::nullopt;
  const uint16_t value = ReadExifOrientation(exif, *entry);
  // A stored value such as 0 or 9 is treated like a missing entry.
  if (value < 1 || value > 8) return std::nullopt;
  return value;
}

}  // namespace extras
}  // namespace jxl
