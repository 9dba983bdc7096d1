// The NumPy array layout and the JSON description beside it.
#include <gtest/gtest.h>

#include <cstring>

#include "jxl/extras/enc/npy.h"
#include "jxl/extras/enc/tests/test_image.h"

namespace jxl::extras {
namespace {

using testing::AddExtraChannel;
using testing::MakeFile;
using testing::Text;

// Checks the two results of the NumPy writer: a float array in bitstreams, with a second one for a
// preview, and a JSON description in metadata. Each file comes from FloatFile, which overrides the
// sample type, byte order and depth of the given shape, so callers choose only dimensions,
// channels and frames. It also fixes the four tone values that the JSON prints, which lets a test
// compare the text exactly. Arrays are checked byte by byte against the source images, and the
// failure cases break the agreement between the file's info and its images.
PackedPixelFile FloatFile(testing::ImageShape shape) {
  shape.type = JXL_TYPE_FLOAT;
  shape.endianness = JXL_LITTLE_ENDIAN;
  shape.bits = 32;
  PackedPixelFile ppf = MakeFile(shape);
  ppf.info.intensity_target = 255;
  ppf.info.min_nits = 0;
  ppf.info.relative_to_max_display = 0;
  ppf.info.linear_below = 0;
  return ppf;
}

TEST(JxlEncNpy, ArrayHoldsFramesRowsPixelsChannels) {
  PackedPixelFile ppf = FloatFile({.xsize = 4, .ysize = 3, .frames = 2});
  // Extra channels are separate images in the source, but the array interleaves them after the
  // colour samples, so the last dimension becomes 3 + 1 = 4.
  AddExtraChannel(&ppf, JXL_CHANNEL_ALPHA, 32, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN);
  EncodedImage encoded;
  ASSERT_TRUE(GetNumPyEncoder()->Encode(ppf, &encoded, nullptr));
  ASSERT_EQ(encoded.bitstreams.size(), 1u);
  const std::vector<uint8_t>& npy = encoded.bitstreams[0];
  const std::string header = "{'descr': '<f4', 'fortran_order': False, 'shape': (2, 3, 4, 4), }\n";
  ASSERT_EQ(header.size(), 66u);
  // Ten bytes of magic, version and length plus 66 of header put the first sample at 76. The 96
  // samples of 4 bytes bring the total to 460.
  ASSERT_EQ(npy.size(), 76u + 2 * 3 * 4 * 4 * 4);
  EXPECT_EQ(std::string(npy.begin(), npy.begin() + 6), "\x93NUMPY");
  EXPECT_EQ(npy[6], 1);
  EXPECT_EQ(npy[7], 0);
  // The header length is a little-endian 16-bit number and does not include the ten bytes before
  // the text.
  EXPECT_EQ(npy[8] | (npy[9] << 8), 66);
  EXPECT_EQ(std::string(npy.begin() + 10, npy.begin() + 76), header);
  // Frame 1, row 2, pixel 3: three colour samples, then the extra channel.
  const size_t pixel = 76 + 4 * 4 * (1 * 12 + 2 * 4 + 3);
  const PackedImage& color = ppf.frames[1].color;
  const PackedImage& alpha = ppf.frames[1].extra_channels[0];
  // Source positions go through stride and pixel_stride, as the colour and extra images have
  // different pixel sizes.
  const uint8_t* color_pixel =
      static_cast<const uint8_t*>(color.pixels()) + 2 * color.stride + 3 * color.pixel_stride;
  const uint8_t* alpha_pixel =
      static_cast<const uint8_t*>(alpha.pixels()) + 2 * alpha.stride + 3 * alpha.pixel_stride;
  // This is pixel 23 of 0 to 23, at 16 bytes each, so it starts at 76 + 368 = 444 and its alpha
  // sample ends the array. Being last, it would expose a mistake in any dimension.
  EXPECT_EQ(std::vector<uint8_t>(npy.begin() + pixel, npy.begin() + pixel + 12),
            std::vector<uint8_t>(color_pixel, color_pixel + 12));
  EXPECT_EQ(std::vector<uint8_t>(npy.begin() + pixel + 12, npy.begin() + pixel + 16),
            std::vector<uint8_t>(alpha_pixel, alpha_pixel + 4));
  EXPECT_TRUE(encoded.preview_bitstream.empty());
  EXPECT_TRUE(GetNumPyEncoder()->AcceptsCmyk());
}

TEST(JxlEncNpy, MinimalJsonText) {
  PackedPixelFile grey = FloatFile({.color_channels = 1});
  // A depth of 8 with float samples passes, because the depth check sets no limit for FLOAT.
  grey.info.bits_per_sample = 8;  // the JSON reports the file's own depth
  EncodedImage encoded;
  ASSERT_TRUE(GetNumPyEncoder()->Encode(grey, &encoded, nullptr));
  // The full text is compared, so key order, indentation and the six decimals all count. Without
  // animation a frame has a name but no duration or timecode.
  EXPECT_EQ(Text(encoded.metadata),
            "{\n"
            "  \"frames\": [\n"
            "    {\n"
            "      \"name\": \"\"\n"
            "    }\n"
            "  ],\n"
            "  \"intensity_target\": 255.000000,\n"
            "  \"min_nits\": 0.000000,\n"
            "  \"relative_to_max_display\": 0,\n"
            "  \"linear_below\": 0.000000,\n"
            "  \"extra_channel_type\": [],\n"
            "  \"bits_per_sample\": [\n"
            "    8\n"
            "  ],\n"
            "  \"exp_bits_per_sample\": [\n"
            "    0\n"
            "  ]\n"
            "}");
}

TEST(JxlEncNpy, AnimationNamesTimecodesAndChannelTypes) {
  PackedPixelFile ppf = FloatFile({.xsize = 1, .ysize = 1, .frames = 2});
  ppf.info.have_animation = JXL_TRUE;
  ppf.info.animation.tps_numerator = 1000;
  ppf.info.animation.tps_denominator = 1;
  ppf.info.animation.have_timecodes = JXL_TRUE;
  // Durations are in ticks: 100 ticks at 1000 per second print as 0.100000 seconds.
  ppf.frames[0].frame_info.duration = 100;
  // The largest 32-bit value would come out negative if it were printed as a signed number.
  ppf.frames[0].frame_info.timecode = 4294967295u;
  ppf.frames[0].name = std::string("a\"b\\c\td\x01\xc3\xa9", 10);
  AddExtraChannel(&ppf, JXL_CHANNEL_DEPTH, 32, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN);
  // This type has no name in the writer's output, so it appears as UNKNOWN instead of failing the
  // encode.
  AddExtraChannel(&ppf, JXL_CHANNEL_OPTIONAL, 32, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN);
  ppf.extra_channels_info[0].ec_info.exponent_bits_per_sample = 8;
  EncodedImage encoded;
  ASSERT_TRUE(GetNumPyEncoder()->Encode(ppf, &encoded, nullptr));
  const std::string json = Text(encoded.metadata);
  EXPECT_NE(json.find("      \"duration\": 0.100000,\n"
                      "      \"name\": \"a\\\"b\\\\c\\td\\u0001\xc3\xa9\",\n"
                      "      \"timecode\": 4294967295\n"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"extra_channel_type\": [\n    \"Depth\",\n    \"UNKNOWN\"\n  ]"),
            std::string::npos)
      << json;
  // Colour comes first, then the extra channels in order; only the first of those was given 8.
  EXPECT_NE(json.find("\"exp_bits_per_sample\": [\n    0,\n    8,\n    0\n  ]"), std::string::npos)
      << json;
  EXPECT_EQ(json.find("preview"), std::string::npos);
}

TEST(JxlEncNpy, PreviewIsASecondArray) {
  PackedPixelFile ppf = FloatFile({.xsize = 4, .ysize = 4});
  // The flag, the declared size and the frame itself have to agree, as the last failure case below
  // shows.
  ppf.info.have_preview = JXL_TRUE;
  ppf.info.preview.xsize = 2;
  ppf.info.preview.ysize = 1;
  ppf.preview_frame = std::make_unique<PackedFrame>(
      testing::MakeImage(2, 1, {3, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN, 0}));
  EncodedImage encoded;
  ASSERT_TRUE(GetNumPyEncoder()->Encode(ppf, &encoded, nullptr));
  const std::string json = Text(encoded.metadata);
  // The JSON only notes that a preview exists; its samples and shape are in the second array.
  EXPECT_NE(json.find("  \"preview\": {},\n"), std::string::npos) << json;
  // A preview has the same four dimensions as the main array, with a frame count of 1 and rows
  // before columns.
  const std::string header = "{'descr': '<f4', 'fortran_order': False, 'shape': (1, 1, 2, 3), }\n";
  ASSERT_EQ(encoded.preview_bitstream.size(), 10 + header.size() + 2 * 3 * 4);
  EXPECT_EQ(std::string(encoded.preview_bitstream.begin() + 10,
                        encoded.preview_bitstream.begin() + 10 + header.size()),
            header);
}

TEST(JxlEncNpy, FailsOnImagesThatDoNotMatchTheShape) {
  const struct {
    const char* name;
    void (*change)(PackedPixelFile*);
  } kCases[] = {
      {"extra channel smaller than the frame",
       [](PackedPixelFile* ppf) {
         AddExtraChannel(ppf, JXL_CHANNEL_DEPTH, 32, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN);
         // Only the image is swapped, so the channel is still listed but no longer covers the
         // frame.
         ppf->frames[0].extra_channels[0] =
             testing::MakeImage(1, 1, {1, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN, 0});
       }},
      {"frame of another size",
       [](PackedPixelFile* ppf) { ppf->info.xsize = 2; }},
      {"extra channel listed but missing",
       [](PackedPixelFile* ppf) {
         AddExtraChannel(ppf, JXL_CHANNEL_DEPTH, 32, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN);
         // The entry in extra_channels_info stays, so the writer expects an image that the frame
         // does not have.
         ppf->frames[0].extra_channels.clear();
       }},
      {"samples that are not floats",
       [](PackedPixelFile* ppf) { *ppf = MakeFile({}); }},
      {"preview of another size",
       [](PackedPixelFile* ppf) {
         ppf->info.have_preview = JXL_TRUE;
         // The declared preview is 2 by 2 while the frame built below has a single row.
         ppf->info.preview.xsize = 2;
         ppf->info.preview.ysize = 2;
         ppf->preview_frame = std::make_unique<PackedFrame>(
             testing::MakeImage(2, 1, {3, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN, 0}));
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PackedPixelFile ppf = FloatFile({});
    c.change(&ppf);
    EncodedImage encoded;
    // As the metadata is filled even on failure, only the return value tells whether the array is
    // usable.
    EXPECT_FALSE(GetNumPyEncoder()->Encode(ppf, &encoded, nullptr));
    EXPECT_FALSE(encoded.metadata.empty());  // the JSON comes first and stays
  }
}

}  // namespace
}  // namespace jxl::extras
