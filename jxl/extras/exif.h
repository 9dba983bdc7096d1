// Rewriting an Exif blob once its pixels have been rotated into place.
#pragma once

#include <cstdint>
#include <vector>

namespace jxl {

// Sets the Orientation entry (a single SHORT) of the first image directory to 1. The blob starts
// at its TIFF header; anything not understood is left unchanged and nothing outside it is touched.
void ResetExifOrientation(std::vector<uint8_t>& exif);

}  // namespace jxl
