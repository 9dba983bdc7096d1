/*
 * Removes interleaved alpha on two levels: the public function reads and clears the file-wide
 * alpha fields, then passes the preview and the frames to the per-frame function. That one
 * computes pixels in float through LoadSample and StoreSample, filling a new image with one
 * channel fewer that replaces the old one once complete. Sample type and byte order are taken over
 * from the input.
 */
#include "jxl/extras/enc/alpha_blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace jxl::extras {
namespace {

uint16_t SwapBytes16(uint16_t v) { return static_cast<uint16_t>((v << 8) | (v >> 8)); }

uint32_t SwapBytes32(uint32_t v) { return __builtin_bswap32(v); }

// One sample as a value in 0..1 (float samples as stored).
float LoadSample(const uint8_t* p, JxlDataType type, bool swap) {
  // Integer samples are divided by their type's full range, so 255 and 65535 both load as 1. Wider
  // samples go through memcpy because the pointer need not be aligned. The last branch sees only
  // 32-bit floats, since AlphaBlend turns other types away first.
  switch (type) {
    case JXL_TYPE_UINT8:
      return p[0] * (1.0f / 255);
    case JXL_TYPE_UINT16: {
      uint16_t v;
      memcpy(&v, p, 2);
      if (swap) v = SwapBytes16(v);
      return v * (1.0f / 65535);
    }
    default: {
      uint32_t bits;
      memcpy(&bits, p, 4);
      if (swap) bits = SwapBytes32(bits);
      float v;
      memcpy(&v, &bits, 4);
      return v;
    }
  }
}

void StoreSample(float v, uint8_t* p, JxlDataType type, bool swap) {
  switch (type) {
    case JXL_TYPE_UINT8:
      // The clamp must come before the cast, as converting an out-of-range float to an integer is
      // undefined: 1.2 scales to 306 and is stored as 255.
      p[0] = static_cast<uint8_t>(std::clamp(std::roundf(v * 255), 0.0f, 255.0f));
      return;
    case JXL_TYPE_UINT16: {
      uint16_t out = static_cast<uint16_t>(std::clamp(std::roundf(v * 65535), 0.0f, 65535.0f));
      if (swap) out = SwapBytes16(out);
      memcpy(p, &out, 2);
      return;
    }
    default: {  // float output is not clamped
      uint32_t bits;
      memcpy(&bits, &v, 4);
      if (swap) bits = SwapBytes32(bits);
      memcpy(p, &bits, 4);
      return;
    }
  }
}

Status AlphaBlend(PackedFrame* frame, const float* background, bool premultiplied) {
  if (frame == nullptr) return OkStatus();
  const PackedImage& in = frame->color;
  const uint32_t channels = in.format.num_channels;
  // Two channels are grey and alpha, four are RGB and alpha; a frame with another count stays
  // untouched.
  if (channels != 2 && channels != 4) return OkStatus();
  const JxlDataType type = in.format.data_type;
  // Half floats reach no writer; reading them as integers would give nonsense.
  if (type != JXL_TYPE_UINT8 && type != JXL_TYPE_UINT16 && type != JXL_TYPE_FLOAT) {
    return JXL_FAILURE("sample type");
  }
  JxlPixelFormat format = in.format;
  format.num_channels = channels - 1;
  JXL_ASSIGN_OR_RETURN(PackedImage out, PackedImage::Create(in.xsize, in.ysize, format));

  const uint32_t color_channels = channels - 1;
  const uint8_t* in_pixels = static_cast<const uint8_t*>(in.pixels());
  uint8_t* out_pixels = static_cast<uint8_t*>(out.pixels());
  for (size_t y = 0; y < in.ysize; ++y) {
    for (size_t x = 0; x < in.xsize; ++x) {
      const uint8_t* src = in_pixels + y * in.stride + x * in.pixel_stride;
      uint8_t* dst = out_pixels + y * out.stride + x * out.pixel_stride;
      const float alpha =
          LoadSample(src + color_channels * in.bytes_per_channel, type, in.swap_endianness);
      for (uint32_t k = 0; k < color_channels; ++k) {
        const float c = LoadSample(src + k * in.bytes_per_channel, type, in.swap_endianness);
        // Premultiplied colour already carries its alpha: weighting it again would darken
        // every semi-transparent pixel a second time.
        const float weighted = premultiplied ? c : c * alpha;
        // Over a black background, an 8-bit colour of 255 with alpha 51 (0.2) gives 0.2 and is
        // stored as 51. The same pixel premultiplied already holds 51 and gives the same result.
        const float v = background[k] * (1 - alpha) + weighted;
        StoreSample(v, dst + k * out.bytes_per_channel, type, out.swap_endianness);
      }
    }
  }
  // The reference `in` points at this very image, so the replacement waits until the last pixel
  // has been read.
  frame->color = std::move(out);
  return OkStatus();
}

}  // namespace

Status AlphaBlend(PackedPixelFile* ppf, const float* background) {
  if (ppf == nullptr || ppf->info.alpha_bits == 0) return OkStatus();
  // The flag is saved before it is cleared, because the preview and all frames still need it.
  const bool premultiplied = ppf->info.alpha_premultiplied;
  ppf->info.alpha_bits = 0;
  ppf->info.alpha_premultiplied = JXL_FALSE;
  JXL_RETURN_IF_ERROR(AlphaBlend(ppf->preview_frame.get(), background, premultiplied));
  for (PackedFrame& frame : ppf->frames) {
    JXL_RETURN_IF_ERROR(AlphaBlend(&frame, background, premultiplied));
  }
  return OkStatus();
}

}  // namespace jxl::extras
