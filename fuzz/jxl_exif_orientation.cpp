// The Exif orientation reset after the pixels were rotated: it touches nothing outside the blob,
// keeps its size, and leaves an Orientation entry it found reading 1.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "jxl/extras/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> exif(data, data + size);
  (void)jxl::HasTiffHeader(exif);
  const auto before = jxl::FindExifOrientation(exif);
  if (before) (void)jxl::ReadExifOrientation(exif, *before);
  jxl::ResetExifOrientation(exif);
  if (exif.size() != size) {
    fprintf(stderr, "the reset changed the blob's size\n");
    abort();
  }
  if (before) {
    const auto after = jxl::FindExifOrientation(exif);
    if (!after || jxl::ReadExifOrientation(exif, *after) != 1) {
      fprintf(stderr, "the Orientation entry does not read 1 after the reset\n");
      abort();
    }
  }
  return 0;
}
