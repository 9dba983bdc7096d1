// The PNG colour chunks (cICP, sRGB, gAMA, cHRM) as JPEG XL colour encodings.
#pragma once

#include <jxl/color_encoding.h>

#include <cstdint>

#include "jxl/base/status.h"

namespace jxl {
namespace extras {

// cICP data (primaries, transfer, matrix, full-range flag). Only RGB (matrix 0), full range and
// the code points JPEG XL can express are accepted.
Status ApplyCicpChunk(const uint8_t data[4], JxlColorEncoding* encoding);

// sRGB with the given rendering intent (0..3).
Status ApplySrgbChunk(uint8_t rendering_intent, JxlColorEncoding* encoding);

// gAMA data: one big-endian value, gamma * 100000.
void ApplyGamaChunk(const uint8_t data[4], JxlColorEncoding* encoding);

// cHRM data: white point, red, green, blue chromaticities, each x then y, times 100000. False,
// with the encoding unchanged, when they cannot describe a colour space (collinear primaries, a
// coordinate of 0, x + y above 1, ...): such a chunk is ignored, as libpng ignores it.
bool ApplyChrmChunk(const uint8_t data[32], JxlColorEncoding* encoding);

}  // namespace extras
}  // namespace jxl
