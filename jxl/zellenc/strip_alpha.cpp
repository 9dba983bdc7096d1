/*
 * Removes the alpha channel from the frames of a decoded image before encoding and clears the
 * alpha fields in its header. FindAlpha locates a frame's alpha, SamplesOpaque tests its values
 * through the small load helpers, and WithoutLastChannel rebuilds a colour image without it.
 * StripAlpha ties these together in two passes: it first locates alpha in the whole set of frames,
 * then changes them, so a frame without alpha is reported while the pixels are still untouched.
 */
#include "jxl/zellenc/strip_alpha.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace jxl {
namespace extras {
namespace {

// Where a frame keeps the image's alpha: the last channel of the colour image, or (GIF input) the
// first extra-channel image.
struct AlphaPlace {
  // Points into the PackedPixelFile and owns nothing, so it goes stale once that frame's image is
  // replaced or erased.
  const PackedImage* image = nullptr;
  size_t channel = 0;
  bool interleaved = false;
};

bool FindAlpha(const PackedPixelFile& ppf, const PackedFrame& frame, AlphaPlace* place) {
  const size_t color_channels = frame.color.format.num_channels;
  if (color_channels == ppf.info.num_color_channels + 1) {
    *place = {&frame.color, color_channels - 1, true};
    return true;
  }
  // An extra-channel image with no matching entry in extra_channels_info is the alpha: one image
  // and no entries qualifies, one image and one entry is a described channel and does not.
  if (color_channels == ppf.info.num_color_channels && !frame.extra_channels.empty() &&
      ppf.extra_channels_info.size() < frame.extra_channels.size()) {
    *place = {&frame.extra_channels[0], 0, false};
    return true;
  }
  return false;
}

uint16_t LoadU16(const uint8_t* p, bool big_endian) {
  return big_endian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t LoadU32(const uint8_t* p, bool big_endian) {
  // Little-endian bytes 00 00 80 3F give hi 0x3F80 and lo 0, so the word is 0x3F800000, which is
  // 1.0f.
  const uint32_t hi = LoadU16(big_endian ? p : p + 2, big_endian);
  const uint32_t lo = LoadU16(big_endian ? p + 2 : p, big_endian);
  return hi << 16 | lo;
}

float HalfToFloat(uint16_t h) {
  const int exponent = (h >> 10) & 0x1F;
  const int mantissa = h & 0x3FF;
  float value;
  if (exponent == 0) {
    value = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    value = mantissa == 0 ? INFINITY : NAN;
  } else {
    // Restores the implicit leading bit; 25 is the bias 15 plus 10 mantissa bits, so 0x3C00 gives
    // 1024 * 2^-10 = 1.
    value = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
  }
  return (h & 0x8000) ? -value : value;
}

// The sample value that means fully opaque for integer alpha.
uint32_t OpaqueValue(const PackedPixelFile& ppf, JxlDataType type) {
  uint32_t bits = type == JXL_TYPE_UINT8 ? 8 : 16;
  if (ppf.input_bitdepth.type == JXL_BIT_DEPTH_FROM_CODESTREAM) {
    bits = ppf.info.alpha_bits;
  } else if (ppf.input_bitdepth.type == JXL_BIT_DEPTH_CUSTOM) {
    bits = ppf.input_bitdepth.bits_per_sample;
  }
  // Zero or more than 16 bits falls back to the sample type's own width; 10 bits would give 1023
  // below.
  if (bits == 0 || bits > 16) bits = type == JXL_TYPE_UINT8 ? 8 : 16;
  return (1u << bits) - 1;
}

bool SamplesOpaque(const PackedPixelFile& ppf, const AlphaPlace& place) {
  const PackedImage& image = *place.image;
  const JxlDataType type = image.format.data_type;
  const bool big_endian = image.swap_endianness;
  const uint32_t opaque = OpaqueValue(ppf, type);
  const uint8_t* base = static_cast<const uint8_t*>(image.pixels());
  for (size_t y = 0; y < image.ysize; ++y) {
    const uint8_t* row = base + y * image.stride;
    for (size_t x = 0; x < image.xsize; ++x) {
      const uint8_t* p = row + x * image.pixel_stride + place.channel * image.bytes_per_channel;
      switch (type) {
        case JXL_TYPE_UINT8:
          if (*p < opaque) return false;
          break;
        case JXL_TYPE_UINT16:
          if (LoadU16(p, big_endian) < opaque) return false;
          break;
        case JXL_TYPE_FLOAT16:
          // Written as a negated comparison so that NaN counts as not opaque.
          if (!(HalfToFloat(LoadU16(p, big_endian)) >= 1.0f)) return false;
          break;
        case JXL_TYPE_FLOAT: {
          const uint32_t word = LoadU32(p, big_endian);
          float value;
          memcpy(&value, &word, sizeof value);
          if (!(value >= 1.0f)) return false;
          break;
        }
        default:
          return false;
      }
    }
  }
  return true;
}

// A copy of `image` without its last channel.
StatusOr<PackedImage> WithoutLastChannel(const PackedImage& image) {
  JxlPixelFormat format = image.format;
  format.num_channels -= 1;
  JXL_ASSIGN_OR_RETURN(PackedImage out, PackedImage::Create(image.xsize, image.ysize, format));
  // Bytes per pixel that stay: 3 of 4 for 8-bit RGBA. The alpha sits last, so copying the front of
  // a pixel drops it.
  const size_t kept = out.pixel_stride;
  const uint8_t* src = static_cast<const uint8_t*>(image.pixels());
  uint8_t* dst = static_cast<uint8_t*>(out.pixels());
  for (size_t y = 0; y < image.ysize; ++y) {
    const uint8_t* s = src + y * image.stride;
    uint8_t* d = dst + y * out.stride;
    for (size_t x = 0; x < image.xsize; ++x) {
      memcpy(d + x * kept, s + x * image.pixel_stride, kept);
    }
  }
  return out;
}

}  // namespace

bool AlphaIsOpaque(const PackedPixelFile& ppf) {
  for (const PackedFrame& frame : ppf.frames) {
    AlphaPlace place;
    if (!FindAlpha(ppf, frame, &place) || !SamplesOpaque(ppf, place)) return false;
  }
  return true;
}

Status StripAlpha(int mode, PackedPixelFile* ppf) {
  if (ppf->info.alpha_bits == 0 || !ppf->chunked_frames.empty()) return OkStatus();
  // The pixel scan runs only for mode 2, and a frame with no alpha found makes it keep everything.
  if (mode != 1 && !(mode == 2 && AlphaIsOpaque(*ppf))) return OkStatus();
  std::vector<AlphaPlace> places(ppf->frames.size());
  for (size_t i = 0; i < ppf->frames.size(); ++i) {
    if (!FindAlpha(*ppf, ppf->frames[i], &places[i])) return JXL_FAILURE("no alpha in frame");
  }
  for (size_t i = 0; i < ppf->frames.size(); ++i) {
    PackedFrame& frame = ppf->frames[i];
    if (places[i].interleaved) {
      JXL_ASSIGN_OR_RETURN(frame.color, WithoutLastChannel(frame.color));
    } else {
      frame.extra_channels.erase(frame.extra_channels.begin());
    }
  }
  ppf->info.alpha_bits = 0;
  ppf->info.alpha_exponent_bits = 0;
  ppf->info.alpha_premultiplied = JXL_FALSE;
  // The count is unsigned, so the test stops 0 from wrapping around.
  if (ppf->info.num_extra_channels > 0) ppf->info.num_extra_channels -= 1;
  return OkStatus();
}

}  // namespace extras
}  // namespace jxl
