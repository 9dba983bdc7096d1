// Limits a reader applies to the image it is about to allocate.
#pragma once

#include <cstdint>

namespace jxl {

struct SizeConstraints {
  uint32_t max_xsize = 1u << 30;
  uint32_t max_ysize = 1u << 30;
  uint64_t max_pixels = uint64_t{1} << 40;
};

// The dimension check every reader applies; null constraints mean the defaults above.
inline bool VerifyDimensions(const SizeConstraints* constraints, uint64_t xsize, uint64_t ysize) {
  const SizeConstraints defaults;
  const SizeConstraints& limits = constraints != nullptr ? *constraints : defaults;
  if (xsize == 0 || ysize == 0) return false;
  if (xsize > limits.max_xsize || ysize > limits.max_ysize) return false;
  // Both factors fit in 32 bits here, so the 64-bit product cannot overflow.
  return xsize * ysize <= limits.max_pixels;
}

}  // namespace jxl
