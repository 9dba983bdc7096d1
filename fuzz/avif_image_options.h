// The read options of ovoenc that change how the AVIF side's PNG and JPEG readers fill an image,
// chosen by a target's trailing option byte.
#pragma once

#include <cstdint>

#include <avif/avif.h>

namespace lumra::fuzz {

struct AvifReadOptions {
  avifPixelFormat format = AVIF_PIXEL_FORMAT_NONE;  // NONE = automatic
  uint32_t depth = 0;                               // 0 = automatic
  bool ignoreMetadata = false;                      // ICC, Exif and XMP alike
};

// Bits 0-2 the pixel format, 3-4 the depth, 5 identity or YCgCo-Re matrix instead of BT.601,
// 6 ignore the metadata, 7 limited range. The image's CICP and range are set here, as ovoenc
// sets them before reading.
inline AvifReadOptions ApplyAvifReadOptions(uint8_t bits, avifImage* image) {
  static constexpr avifPixelFormat kFormats[] = {
      AVIF_PIXEL_FORMAT_NONE,   AVIF_PIXEL_FORMAT_YUV444, AVIF_PIXEL_FORMAT_YUV422,
      AVIF_PIXEL_FORMAT_YUV420, AVIF_PIXEL_FORMAT_YUV400, AVIF_PIXEL_FORMAT_NONE,
      AVIF_PIXEL_FORMAT_YUV444, AVIF_PIXEL_FORMAT_YUV420};
  static constexpr uint32_t kDepths[] = {0, 8, 10, 16};
  AvifReadOptions options;
  options.format = kFormats[bits & 7];
  options.depth = kDepths[(bits >> 3) & 3];
  options.ignoreMetadata = (bits & 0x40) != 0;
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
  if (bits & 0x20) {
    image->matrixCoefficients = (bits & 1) ? AVIF_MATRIX_COEFFICIENTS_YCGCO_RE
                                           : AVIF_MATRIX_COEFFICIENTS_IDENTITY;
  }
  image->yuvRange = (bits & 0x80) ? AVIF_RANGE_LIMITED : AVIF_RANGE_FULL;
  return options;
}

}  // namespace lumra::fuzz
