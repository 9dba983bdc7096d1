// Exif and XMP (with extended XMP) from the APP1 segments of a JPEG file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <avif/avif.h>

namespace lumra::avif_io {

// The data of one marker segment, after its length field.
struct JpegSegment {
  const uint8_t* data;
  size_t size;
};

// Takes the one Exif segment (its orientation goes into irot/imir and is reset to 1 in the
// stored payload). False, after a message, on a second Exif segment or one above `sizeLimit`.
bool ExtractJpegExif(const std::vector<JpegSegment>& app1, uint32_t sizeLimit,
                     const char* displayName, avifImage* image);

// Takes the standard XMP packet and, when present, appends the extended packet reassembled from
// its pieces. False, after a message, on any inconsistency.
bool ExtractJpegXMP(const std::vector<JpegSegment>& app1, uint32_t sizeLimit,
                    const char* displayName, avifImage* image);

}  // namespace lumra::avif_io
