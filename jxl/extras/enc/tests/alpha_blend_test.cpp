// Compositing onto a background, straight and premultiplied.
#include "jxl/extras/enc/alpha_blend.h"

#include <gtest/gtest.h>

#include <cstring>

#include "jxl/extras/enc/tests/test_image.h"

namespace jxl::extras {
namespace {

using testing::MakeFile;

// A one-pixel file with the given samples (alpha last).
PackedPixelFile OnePixel(uint32_t color_channels, JxlDataType type, JxlEndianness endianness,
                         const std::vector<double>& samples) {
  // Depth follows from the sample type, so integer samples use their full range.
  const uint32_t bits = type == JXL_TYPE_UINT8 ? 8 : type == JXL_TYPE_UINT16 ? 16 : 32;
  PackedPixelFile ppf = MakeFile({.xsize = 1, .ysize = 1, .color_channels = color_channels,
                                  .alpha = true, .type = type, .endianness = endianness,
                                  .bits = bits});
  PackedImage& image = ppf.frames[0].color;
  // The samples must hold one value per colour channel and then alpha, as each is stored at c
  // times the channel width.
  for (size_t c = 0; c < samples.size(); ++c) {
    testing::StoreSample(image.format, samples[c],
                         static_cast<uint8_t*>(image.pixels()) + c * image.bytes_per_channel);
  }
  return ppf;
}

// Reads one channel of the first pixel back as a double, honouring the image's byte order, so that
// expectations can be written as plain numbers.
double SampleAt(const PackedImage& image, size_t c) {
  const uint8_t* p = static_cast<const uint8_t*>(image.pixels()) + c * image.bytes_per_channel;
  const bool big = image.format.endianness == JXL_BIG_ENDIAN;
  switch (image.format.data_type) {
    case JXL_TYPE_UINT8:
      return p[0];
    case JXL_TYPE_UINT16:
      return big ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
    default: {
      uint32_t bits;
      // Going through an integer by memcpy avoids an unaligned read and lets the swap happen
      // before the value is treated as a float. Swapping for big-endian data presumes a
      // little-endian host.
      memcpy(&bits, p, 4);
      if (big) bits = __builtin_bswap32(bits);
      float v;
      memcpy(&v, &bits, 4);
      return v;
    }
  }
}

// Each row blends one pixel and compares the colour left once alpha is gone. Straight colour gives
// colour * a + background * (1 - a): half red over white has a = 128/255, so red stays 255 and
// green becomes 255 * 127/255 = 127. Premultiplied colour skips the first product: red is 128 +
// 127 = 255. Backgrounds run from 0 to 1 and are scaled to the sample range, so 0.2 becomes 51 in
// 8 bits.
TEST(JxlEncAlphaBlend, Table) {
  const struct {
    const char* name;
    uint32_t color_channels;
    JxlDataType type;
    JxlEndianness endianness;
    bool premultiplied;
    std::vector<double> in;
    // Holds three values in each row; the results of the grey rows depend on the first alone.
    std::vector<float> background;
    std::vector<double> out;
  } kCases[] = {
      {"half red over white", 3, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, false, {255, 0, 0, 128},
       {1, 1, 1}, {255, 127, 127}},
      {"transparent gives the background", 3, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, false,
       {10, 20, 30, 0}, {0, 1, 0}, {0, 255, 0}},
      {"opaque keeps its colour", 3, JXL_TYPE_UINT16, JXL_BIG_ENDIAN, false,
       {1000, 2000, 3000, 65535}, {1, 1, 1}, {1000, 2000, 3000}},
      {"16-bit little endian", 3, JXL_TYPE_UINT16, JXL_LITTLE_ENDIAN, false,
       {65535, 0, 0, 32768}, {0, 0, 1}, {32768, 0, 32767}},
      {"float grey is not clamped", 1, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN, false, {2.0, 1.0},
       {0.5, 0, 0}, {2.0}},
      {"float big endian", 1, JXL_TYPE_FLOAT, JXL_BIG_ENDIAN, false, {0.5, 0.5}, {1, 0, 0},
       {0.75}},
      // Premultiplied colour already carries alpha: half red premultiplied is (128, 0, 0).
      {"premultiplied half red over white", 3, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, true,
       {128, 0, 0, 128}, {1, 1, 1}, {255, 127, 127}},
      {"premultiplied transparent", 3, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, true, {0, 0, 0, 0},
       {0.2f, 0.4f, 0.6f}, {51, 102, 153}},
      {"premultiplied float grey", 1, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN, true, {0.25, 0.5},
       {1, 0, 0}, {0.75}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PackedPixelFile ppf = OnePixel(c.color_channels, c.type, c.endianness, c.in);
    ppf.info.alpha_premultiplied = c.premultiplied;
    ASSERT_TRUE(AlphaBlend(&ppf, c.background.data()));
    EXPECT_EQ(ppf.info.alpha_bits, 0u);
    const PackedImage& out = ppf.frames[0].color;
    // Alpha must leave the pixel layout too, not only the basic info.
    ASSERT_EQ(out.format.num_channels, c.color_channels);
    EXPECT_EQ(out.format.data_type, c.type);
    EXPECT_EQ(out.format.endianness, c.endianness);
    for (size_t k = 0; k < c.out.size(); ++k) EXPECT_FLOAT_EQ(SampleAt(out, k), c.out[k]) << k;
  }
}

// Equal buffer addresses show that AlphaBlend did not replace the image: once for a file without
// alpha and once for a second call, made after the first has removed it. A null file is accepted
// as well and reports success.
TEST(JxlEncAlphaBlend, FilesWithoutAlphaAndSecondCallsAreUnchanged) {
  const float white[3] = {1, 1, 1};
  PackedPixelFile opaque = MakeFile({});
  const void* before = opaque.frames[0].color.pixels();
  ASSERT_TRUE(AlphaBlend(&opaque, white));
  EXPECT_EQ(opaque.frames[0].color.pixels(), before);
  EXPECT_TRUE(AlphaBlend(nullptr, white));

  PackedPixelFile ppf = OnePixel(3, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, {255, 0, 0, 128});
  ASSERT_TRUE(AlphaBlend(&ppf, white));
  const void* blended = ppf.frames[0].color.pixels();
  ASSERT_TRUE(AlphaBlend(&ppf, white));
  EXPECT_EQ(ppf.frames[0].color.pixels(), blended);
  EXPECT_EQ(ppf.frames[0].color.format.num_channels, 3u);
}

// Two frames and a preview all lose their fourth channel, while the depth channel keeps its single
// one. The preview is built by hand because MakeFile is asked only for frames here.
TEST(JxlEncAlphaBlend, BlendsThePreviewAndEveryFrameButNotExtraChannels) {
  const float black[3] = {0, 0, 0};
  PackedPixelFile ppf = MakeFile({.alpha = true, .frames = 2});
  ppf.preview_frame = std::make_unique<PackedFrame>(
      testing::MakeImage(2, 2, {4, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, 0}));
  testing::FillPattern(&ppf.preview_frame->color, 0, 8);
  testing::AddExtraChannel(&ppf, JXL_CHANNEL_DEPTH, 8, JXL_TYPE_UINT8);
  ASSERT_TRUE(AlphaBlend(&ppf, black));
  EXPECT_EQ(ppf.preview_frame->color.format.num_channels, 3u);
  for (const PackedFrame& frame : ppf.frames) {
    EXPECT_EQ(frame.color.format.num_channels, 3u);
    ASSERT_EQ(frame.extra_channels.size(), 1u);
    EXPECT_EQ(frame.extra_channels[0].format.num_channels, 1u);
  }
}

}  // namespace
}  // namespace jxl::extras
