// Writes small JPEG files with libjpeg, with chosen components, coding and marker segments.
#pragma once

#include <cstdint>
#include <vector>

#include "jxl/extras/dec/tests/test_support.h"

namespace jxl {
namespace extras {
namespace test {

struct JpegMarker {
  int code;  // e.g. 0xE1 for APP1
  Bytes data;
};

struct JpegRecipe {
  int width = 8;
  int height = 8;
  int components = 3;  // 1 grey, 3 RGB (stored as YCbCr), 4 CMYK
  bool arithmetic = false;
  bool progressive = false;
  int precision = 8;  // 8 or 12
  std::vector<JpegMarker> markers;
};

// Pixels are a fixed gradient pattern of recipe.components channels.
Bytes MakeJpeg(const JpegRecipe& recipe);

// ICC_PROFILE segment data: the tag, sequence number, count, then the payload.
Bytes IccSegment(int sequence, int count, const Bytes& payload);

}  // namespace test
}  // namespace extras
}  // namespace jxl
