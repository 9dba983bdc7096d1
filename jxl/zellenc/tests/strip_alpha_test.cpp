/*
 * Checks when StripAlpha removes an alpha channel and what it leaves behind in the image header
 * and the frames. Rgba builds small interleaved images with recognisable colour samples, so a test
 * can tell dropped alpha from damaged colour. The cases cover unconditional removal, removal only
 * when each alpha sample is at its maximum, the modes that keep alpha, and alpha held in an image
 * of its own. What counts as the maximum depends on the declared bit depth as well as on the
 * sample type.
 */
#include "jxl/zellenc/strip_alpha.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace jxl {
namespace extras {
namespace {

// A 3x2 RGBA image whose alpha samples are all `alpha` except the last one, which is `last`.
PackedPixelFile Rgba(JxlDataType type, JxlEndianness endianness, uint32_t alpha, uint32_t last) {
  PackedPixelFile ppf;
  ppf.info.xsize = 3;
  ppf.info.ysize = 2;
  ppf.info.num_color_channels = 3;
  ppf.info.bits_per_sample = type == JXL_TYPE_UINT8 ? 8 : 16;
  ppf.info.alpha_bits = ppf.info.bits_per_sample;
  ppf.info.num_extra_channels = 1;
  auto frame = PackedFrame::Create(3, 2, {4, type, endianness, 0});
  EXPECT_TRUE(frame.ok());
  PackedFrame f = std::move(frame).value_();
  uint8_t* p = static_cast<uint8_t*>(f.color.pixels());
  const size_t bytes = f.color.bytes_per_channel;
  for (size_t i = 0; i < 6; ++i) {
    for (size_t c = 0; c < 4; ++c) {
      // Colour samples are pixel index times 10 plus channel, so each one is unique: the last
      // channel of pixel 5 is 52.
      const uint32_t v = c < 3 ? uint32_t(i * 10 + c) : (i == 5 ? last : alpha);
      // One running index covers both rows, which relies on the rows following each other without
      // padding.
      uint8_t* s = p + i * f.color.pixel_stride + c * bytes;
      if (bytes == 1) {
        s[0] = uint8_t(v);
      } else if (endianness == JXL_BIG_ENDIAN) {
        s[0] = uint8_t(v >> 8), s[1] = uint8_t(v);
      } else {
        // Native order also ends up here for 16-bit samples. The tests use native order with 8-bit
        // samples only, so the host's byte order does not matter.
        s[0] = uint8_t(v), s[1] = uint8_t(v >> 8);
      }
    }
  }
  ppf.frames.push_back(std::move(f));
  return ppf;
}

TEST(StripAlpha, ModeOneDropsTheInterleavedAlpha) {
  // The last alpha sample is 10, so the image is not opaque and mode 1 must strip it all the same.
  PackedPixelFile ppf = Rgba(JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 255, 10);
  ASSERT_TRUE(StripAlpha(1, &ppf));
  EXPECT_EQ(ppf.info.alpha_bits, 0u);
  EXPECT_EQ(ppf.info.num_extra_channels, 0u);
  const PackedImage& color = ppf.frames[0].color;
  ASSERT_EQ(color.format.num_channels, 3u);
  const uint8_t* p = static_cast<const uint8_t*>(color.pixels());
  // Two pixels in six adjacent bytes show that no alpha byte is left between them. The next check
  // reads the very last sample, 5 * 10 + 2.
  EXPECT_EQ(std::vector<uint8_t>(p, p + 6), (std::vector<uint8_t>{0, 1, 2, 10, 11, 12}));
  EXPECT_EQ(p[5 * 3 + 2], 52);
}

TEST(StripAlpha, ModeTwoDropsOnlyFullyOpaqueAlpha) {
  struct Case {
    JxlDataType type;
    JxlEndianness endianness;
    uint32_t alpha, last;
    bool stripped;
  };
  // 0xFFFE in big endian and 0xFEFF in little endian are both stored as the bytes FF FE, so a test
  // of only the first byte of each sample would wrongly call them opaque.
  const Case cases[] = {
      {JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 255, 255, true},
      {JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 255, 254, false},
      {JXL_TYPE_UINT16, JXL_BIG_ENDIAN, 65535, 65535, true},
      {JXL_TYPE_UINT16, JXL_BIG_ENDIAN, 65535, 0xFFFE, false},
      {JXL_TYPE_UINT16, JXL_LITTLE_ENDIAN, 65535, 0xFEFF, false},
  };
  for (const Case& c : cases) {
    PackedPixelFile ppf = Rgba(c.type, c.endianness, c.alpha, c.last);
    ASSERT_TRUE(StripAlpha(2, &ppf));
    EXPECT_EQ(ppf.info.alpha_bits == 0, c.stripped) << c.type << " " << c.last;
    EXPECT_EQ(ppf.frames[0].color.format.num_channels, c.stripped ? 3u : 4u);
  }
  // Modes -1 and 0 keep even a fully opaque alpha, and still report success.
  for (int keep : {-1, 0}) {
    PackedPixelFile ppf = Rgba(JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 255, 255);
    ASSERT_TRUE(StripAlpha(keep, &ppf));
    EXPECT_EQ(ppf.frames[0].color.format.num_channels, 4u);
  }
}

TEST(StripAlpha, OpaqueMeansTheCodestreamMaximumForFewerBits) {
  // 1023 is 2^10 - 1, the maximum for 10 bits. Measured against the full 16-bit sample range,
  // where the maximum is 65535, the same pixels are not opaque.
  PackedPixelFile ppf = Rgba(JXL_TYPE_UINT16, JXL_BIG_ENDIAN, 1023, 1023);
  ppf.info.bits_per_sample = ppf.info.alpha_bits = 10;
  ppf.input_bitdepth.type = JXL_BIT_DEPTH_FROM_CODESTREAM;
  EXPECT_TRUE(AlphaIsOpaque(ppf));
  ppf.input_bitdepth.type = JXL_BIT_DEPTH_FROM_PIXEL_FORMAT;
  EXPECT_FALSE(AlphaIsOpaque(ppf));
}

TEST(StripAlpha, GifLayoutDropsTheAlphaImage) {
  // The colour image has three channels and alpha is a separate one-channel image, so it is the
  // list of extra channels that must become empty.
  PackedPixelFile ppf;
  ppf.info.xsize = 2;
  ppf.info.ysize = 1;
  ppf.info.num_color_channels = 3;
  ppf.info.alpha_bits = 8;
  ppf.info.num_extra_channels = 1;
  auto frame = PackedFrame::Create(2, 1, {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0});
  ASSERT_TRUE(frame.ok());
  ppf.frames.push_back(std::move(frame).value_());
  auto alpha = PackedImage::Create(2, 1, {1, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0});
  ASSERT_TRUE(alpha.ok());
  memset(alpha.value_().pixels(), 255, 2);
  ppf.frames[0].extra_channels.push_back(std::move(alpha).value_());
  ASSERT_TRUE(StripAlpha(2, &ppf));
  EXPECT_TRUE(ppf.frames[0].extra_channels.empty());
  EXPECT_EQ(ppf.info.alpha_bits, 0u);
  EXPECT_EQ(ppf.info.num_extra_channels, 0u);
}

}  // namespace
}  // namespace extras
}  // namespace jxl
