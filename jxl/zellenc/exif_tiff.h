// The few facts the encoder reads from an Exif blob (which starts at its TIFF header).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace jxl {
namespace extras {

// The payload of a JPEG XL "Exif" box: a zero offset to the TIFF header, then the blob; empty when
// the blob has no TIFF header (such a blob is dropped).
std::vector<uint8_t> ExifBoxPayload(const std::vector<uint8_t>& exif);

// The orientation (1 to 8) recorded in the first image directory, when it is a single SHORT.
std::optional<uint32_t> ExifOrientation(const std::vector<uint8_t>& exif);

}  // namespace extras
}  // namespace jxl
