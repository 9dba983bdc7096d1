// Turns decoded APNG frames into JPEG XL frames whose blending and references reproduce the APNG
// disposal and blend rules.
#pragma once

#include <cstdint>
#include <vector>

#include "jxl/base/status.h"
#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

// One decoded APNG frame with the frame control it was decoded under.
struct ApngFrameRecord {
  PackedImage image;  // the frame's own size
  uint32_t delay_num = 1;
  uint32_t delay_den = 10;
  uint64_t x0 = 0;
  uint64_t y0 = 0;
  uint64_t width = 0;
  uint64_t height = 0;
  uint8_t dispose_op = 0;  // 0 none, 1 background, 2 previous
  uint8_t blend_op = 0;    // 0 source, 1 over
};

// Appends the JPEG XL frames for `records` (consumed) to ppf->frames. A frame disposed to
// background is cleared by a transparent frame of its rectangle where the next frame does not
// simply replace it. ppf->info must hold the canvas size.
Status ComposeApngFrames(std::vector<ApngFrameRecord>* records, PackedPixelFile* ppf);

}  // namespace extras
}  // namespace jxl
