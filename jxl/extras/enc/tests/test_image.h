// Small packed pixel files for the writer tests, with samples from a fixed pattern.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "jxl/extras/packed_image.h"

namespace jxl::extras::testing {

// Tests fill this with designated initialisers, which must follow declaration order, so reordering
// the fields breaks their builds.
struct ImageShape {
  size_t xsize = 3;
  size_t ysize = 2;
  // Does not count alpha; MakeFile adds that channel to the pixel format.
  uint32_t color_channels = 3;
  bool alpha = false;
  JxlDataType type = JXL_TYPE_UINT8;
  JxlEndianness endianness = JXL_BIG_ENDIAN;
  // Independent of type, so 10 bits can be kept in 16-bit samples.
  uint32_t bits = 8;  // bits_per_sample of the basic info
  size_t frames = 1;
};

// The pattern value of sample c of pixel (x, y) in frame f, below 2^bits.
inline uint32_t PatternSample(size_t f, size_t x, size_t y, size_t c, uint32_t bits) {
  // Shifting a 32-bit value by 32 is undefined, so full width gets its mask directly. Eight bits
  // give 255.
  const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  // Each coordinate has its own multiplier, so mixed-up axes, channels or frames change the
  // values. With 8 bits, f 0, x 2, y 1 and c 1 the result is 22 + 53 + 101 + 7 = 183.
  return static_cast<uint32_t>(f * 37 + x * 11 + y * 53 + c * 101 + 7) & mask;
}

// Writes `value` as one sample of the image's format at `p`.
inline void StoreSample(const JxlPixelFormat& format, double value, uint8_t* p) {
  // Native order takes the same path as little endian.
  const bool big = format.endianness == JXL_BIG_ENDIAN;
  if (format.data_type == JXL_TYPE_UINT8) {
    p[0] = static_cast<uint8_t>(value);
  } else if (format.data_type == JXL_TYPE_UINT16) {
    const uint16_t v = static_cast<uint16_t>(value);
    p[big ? 0 : 1] = static_cast<uint8_t>(v >> 8);
    p[big ? 1 : 0] = static_cast<uint8_t>(v & 0xFF);
  } else {
    const float f = static_cast<float>(value);
    uint32_t bits;
    memcpy(&bits, &f, 4);
    // On a little-endian host the swap puts the most significant byte first.
    if (big) bits = __builtin_bswap32(bits);
    memcpy(p, &bits, 4);
  }
}

// Fills an image with the pattern (float images get pattern / 255).
inline void FillPattern(PackedImage* image, size_t frame, uint32_t bits, size_t first_channel = 0) {
  uint8_t* pixels = static_cast<uint8_t*>(image->pixels());
  for (size_t y = 0; y < image->ysize; ++y) {
    for (size_t x = 0; x < image->xsize; ++x) {
      for (size_t c = 0; c < image->format.num_channels; ++c) {
        // Float images ignore bits and use an 8-bit pattern, which keeps the quotient below
        // between 0 and 1.
        const uint32_t v = PatternSample(frame, x, y, first_channel + c,
                                         image->format.data_type == JXL_TYPE_FLOAT ? 8 : bits);
        const double value = image->format.data_type == JXL_TYPE_FLOAT ? v / 255.0 : v;
        // The address comes from the image's own strides, so padded rows would be filled correctly
        // too.
        StoreSample(image->format, value,
                    pixels + y * image->stride + x * image->pixel_stride +
                        c * image->bytes_per_channel);
      }
    }
  }
}

inline PackedImage MakeImage(size_t xsize, size_t ysize, const JxlPixelFormat& format) {
  auto image = PackedImage::Create(xsize, ysize, format);
  // The status is not tested, so the size and format must be ones that Create accepts.
  return std::move(image).value_();
}

inline PackedPixelFile MakeFile(const ImageShape& shape) {
  PackedPixelFile ppf;
  ppf.info.xsize = shape.xsize;
  ppf.info.ysize = shape.ysize;
  ppf.info.num_color_channels = shape.color_channels;
  ppf.info.bits_per_sample = shape.bits;
  ppf.info.alpha_bits = shape.alpha ? shape.bits : 0;
  // Alpha counts as an extra channel here although its samples are interleaved with the colour.
  ppf.info.num_extra_channels = shape.alpha ? 1 : 0;
  ppf.info.orientation = JXL_ORIENT_IDENTITY;
  ppf.color_encoding.color_space =
      shape.color_channels == 1 ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
  ppf.color_encoding.white_point = JXL_WHITE_POINT_D65;
  ppf.color_encoding.primaries = JXL_PRIMARIES_SRGB;
  ppf.color_encoding.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
  const JxlPixelFormat format = {shape.color_channels + (shape.alpha ? 1 : 0), shape.type,
                                 shape.endianness, 0};
  for (size_t f = 0; f < shape.frames; ++f) {
    PackedFrame frame(MakeImage(shape.xsize, shape.ysize, format));
    FillPattern(&frame.color, f, shape.bits);
    ppf.frames.push_back(std::move(frame));
  }
  return ppf;
}

// Adds an extra channel of `type` and `bits` whose images have `format`'s type and endianness.
inline void AddExtraChannel(PackedPixelFile* ppf, JxlExtraChannelType type, uint32_t bits,
                            JxlDataType data_type, JxlEndianness endianness = JXL_BIG_ENDIAN) {
  ExtraChannelEntry entry;
  entry.ec_info.type = type;
  entry.ec_info.bits_per_sample = bits;
  // Taken before the push, so the first added channel has index 0.
  entry.index = ppf->extra_channels_info.size();
  ppf->extra_channels_info.push_back(std::move(entry));
  const JxlPixelFormat format = {1, data_type, endianness, 0};
  // Only frames already present receive an image, so the frames must exist before this call.
  for (size_t f = 0; f < ppf->frames.size(); ++f) {
    PackedImage image = MakeImage(ppf->info.xsize, ppf->info.ysize, format);
    // The count is read after the push, so the first channel uses pattern channel 11 and the next
    // 12, apart from the colour channels.
    FillPattern(&image, f, bits, 10 + ppf->extra_channels_info.size());
    ppf->frames[f].extra_channels.push_back(std::move(image));
  }
}

inline std::vector<uint8_t> Bytes(const char* text) {
  // The terminating zero is left out.
  return std::vector<uint8_t>(text, text + strlen(text));
}

inline std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace jxl::extras::testing
