// JPEG input decoded to pixels.
#pragma once

#include <cstdint>

#include "jxl/base/size_constraints.h"
#include "jxl/base/span.h"
#include "jxl/base/status.h"
#include "jxl/extras/color_hints.h"
#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

// Optional decoding settings.
struct JPGDecompressParams {
  int palette_size = 0;     // above 0: quantise to this many colours, then expand back to colour
  bool use_two_pass = false;  // two-pass quantisation
  int dither_method = 0;    // libjpeg's J_DITHER_MODE value
};

// Whether this build reads JPEG input.
bool CanDecodeJPG();

// Decodes a JPEG file held in memory into one 8-bit grey or RGB frame, keeping its ICC profile and
// Exif blob. Prints nothing on failure.
Status DecodeImageJPG(Span<const uint8_t> bytes, const ColorHints& color_hints,
                      PackedPixelFile* ppf, const SizeConstraints* constraints = nullptr,
                      const JPGDecompressParams* dparams = nullptr);

}  // namespace extras
}  // namespace jxl
