// The Orientation entry of an Exif blob (a blob that starts at its TIFF header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace jxl {

// True when the blob is at least 12 bytes long and starts with a big- or little-endian TIFF header.
bool HasTiffHeader(const std::vector<uint8_t>& exif);

// Where the first image directory's Orientation entry keeps its value, when that entry is a single
// SHORT lying wholly inside the blob. The walk stops at the first Orientation tag.
struct ExifOrientationEntry {
  size_t value_pos;  // byte offset of the 16-bit value
  bool big_endian;   // the blob's byte order
};
std::optional<ExifOrientationEntry> FindExifOrientation(const std::vector<uint8_t>& exif);

// The 16-bit value at an entry found above, in the blob's byte order.
uint16_t ReadExifOrientation(const std::vector<uint8_t>& exif, const ExifOrientationEntry& entry);

// Sets the Orientation entry of the first image directory to 1, once the pixels have been rotated
// into place; anything not understood is left unchanged and nothing outside the blob is touched.
void ResetExifOrientation(std::vector<uint8_t>& exif);

}  // namespace jxl
