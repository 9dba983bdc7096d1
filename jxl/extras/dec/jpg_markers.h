// The ICC profile and Exif blob carried in JPEG APP2 and APP1 segments.
#pragma once

#include <cstdint>
#include <vector>

#include "jxl/base/span.h"

namespace jxl {
namespace extras {

// Reassembles an ICC profile from APP2 segments (in file order) in sequence-number order. False
// when the set is unusable: no "ICC_PROFILE" segment, a sequence number of 0, above the count or
// repeated, differing counts, an empty payload, or a missing segment.
bool AssembleIccProfile(const std::vector<Span<const uint8_t>>& app2_segments,
                        std::vector<uint8_t>* icc);

// The Exif blob (from its TIFF header on) of the first APP1 segment that starts "Exif\0\0" and is
// longer than 7 bytes.
bool FindExif(const std::vector<Span<const uint8_t>>& app1_segments, std::vector<uint8_t>* exif);

}  // namespace extras
}  // namespace jxl
