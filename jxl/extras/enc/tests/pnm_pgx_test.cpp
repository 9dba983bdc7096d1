// Exact bytes of the PNM-family and PGX writers.
#include <gtest/gtest.h>

#include "jxl/extras/enc/pgx.h"
#include "jxl/extras/enc/pnm.h"
#include "jxl/extras/enc/tests/test_image.h"

namespace jxl::extras {
namespace {

using testing::AddExtraChannel;
using testing::ImageShape;
using testing::MakeFile;

::testing::AssertionResult StartsWith(const std::vector<uint8_t>& file, const std::string& header) {
  // The length is clamped to the file's own size, so a file shorter than the header is compared
  // whole instead of being read past its end. It then differs from the header and the failure
  // message prints the bytes that were there.
  const std::string start(file.begin(), file.begin() + std::min(header.size(), file.size()));
  if (start == header) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "file starts with \"" << start << "\"";
}

// header_size must not exceed the file's size, because the begin iterator is advanced without a
// check.
std::vector<uint8_t> Body(const std::vector<uint8_t>& file, size_t header_size) {
  return std::vector<uint8_t>(file.begin() + header_size, file.end());
}

// Copies the raw buffer with no conversion of samples, so a comparison against it tests byte order
// as well as values.
std::vector<uint8_t> PixelBytes(const PackedImage& image) {
  const uint8_t* p = static_cast<const uint8_t*>(image.pixels());
  return std::vector<uint8_t>(p, p + image.pixels_size);
}

// A case names only what differs from the default 3x2, 8-bit, big-endian RGB shape. Maxval is
// 2^bits - 1 and follows the declared depth, not the storage width: 10 bits in 16-bit samples give
// 1023. In PFM the sign of the scale carries the byte order, 1.0 for big endian and -1.0 for
// little.
TEST(JxlEncPnm, HeadersPerWriterDepthAndChannels) {
  const struct {
    const char* name;
    std::unique_ptr<Encoder> (*factory)();
    ImageShape shape;
    const char* header;
  } kCases[] = {
      {"pnm rgb 8", GetPNMEncoder, {.color_channels = 3}, "P6\n3 2\n255\n"},
      {"pnm grey 8", GetPNMEncoder, {.color_channels = 1}, "P5\n3 2\n255\n"},
      {"ppm rgb 16", GetPPMEncoder, {.type = JXL_TYPE_UINT16, .bits = 16}, "P6\n3 2\n65535\n"},
      {"pgm 10 bits in 16", GetPGMEncoder,
       {.color_channels = 1, .type = JXL_TYPE_UINT16, .bits = 10}, "P5\n3 2\n1023\n"},
      {"pgm 1 bit", GetPGMEncoder, {.color_channels = 1, .bits = 1}, "P5\n3 2\n1\n"},
      {"pfm rgb big", GetPFMEncoder, {.type = JXL_TYPE_FLOAT, .bits = 32}, "PF\n3 2\n1.0\n"},
      {"pfm grey little", GetPFMEncoder,
       {.color_channels = 1, .type = JXL_TYPE_FLOAT, .endianness = JXL_LITTLE_ENDIAN, .bits = 32},
       "Pf\n3 2\n-1.0\n"},
      {"pam rgba", GetPAMEncoder, {.alpha = true},
       "P7\nWIDTH 3\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"},
      {"pam grey alpha 16", GetPAMEncoder,
       {.color_channels = 1, .alpha = true, .type = JXL_TYPE_UINT16, .bits = 12},
       "P7\nWIDTH 3\nHEIGHT 2\nDEPTH 2\nMAXVAL 4095\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const PackedPixelFile ppf = MakeFile(c.shape);
    EncodedImage encoded;
    // These two checks are ASSERTs because bitstreams[0] is indexed right after them.
    ASSERT_TRUE(c.factory()->Encode(ppf, &encoded, nullptr));
    ASSERT_EQ(encoded.bitstreams.size(), 1u);
    const std::string header = c.header;
    EXPECT_TRUE(StartsWith(encoded.bitstreams[0], header));
    // Catches padding or trailing bytes that the header check cannot see. For "pnm rgb 8" the
    // header takes 11 bytes and the pixels 3 * 2 * 3 = 18, so the file must have 29.
    EXPECT_EQ(encoded.bitstreams[0].size(), header.size() + ppf.frames[0].color.pixels_size);
  }
}

TEST(JxlEncPnm, SamplesAreWrittenAsStored) {
  // Ten-bit values in 16-bit samples show up any rescaling to the full range: the first sample is
  // 7 and must stay the bytes 00 07.
  const PackedPixelFile ppf =
      MakeFile({.color_channels = 1, .type = JXL_TYPE_UINT16, .bits = 10});
  EncodedImage encoded;
  ASSERT_TRUE(GetPGMEncoder()->Encode(ppf, &encoded, nullptr));
  // The header literal serves here only for its length; its text is compared in the header table
  // above.
  EXPECT_EQ(Body(encoded.bitstreams[0], strlen("P5\n3 2\n1023\n")),
            PixelBytes(ppf.frames[0].color));
}

TEST(JxlEncPnm, PfmRowsGoBottomUp) {
  // Three rows make the flip visible: rows 0 and 2 trade places while row 1 stays. Little-endian
  // input goes with the -1.0 scale, so the header skipped below is one byte longer than for big
  // endian.
  const PackedPixelFile ppf = MakeFile(
      {.xsize = 2, .ysize = 3, .type = JXL_TYPE_FLOAT, .endianness = JXL_LITTLE_ENDIAN,
       .bits = 32});
  EncodedImage encoded;
  ASSERT_TRUE(GetPFMEncoder()->Encode(ppf, &encoded, nullptr));
  const std::vector<uint8_t> body = Body(encoded.bitstreams[0], strlen("PF\n2 3\n-1.0\n"));
  const std::vector<uint8_t> pixels = PixelBytes(ppf.frames[0].color);
  const size_t stride = ppf.frames[0].color.stride;
  // Must hold before the loop, which reads body up to 3 * stride.
  ASSERT_EQ(body.size(), pixels.size());
  for (size_t y = 0; y < 3; ++y) {
    // Row y of the image is row 2 - y of the file, so row 0 starts at 2 * 24 = 48 bytes into the
    // body. Only the rows are reversed; the bytes within a row keep their order.
    EXPECT_TRUE(std::equal(pixels.begin() + y * stride, pixels.begin() + (y + 1) * stride,
                           body.begin() + (2 - y) * stride));
  }
}

TEST(JxlEncPnm, EveryFrameAndExtraChannelIsAFile) {
  PackedPixelFile ppf = MakeFile({.frames = 3});
  // Six bits next to 8-bit colour is accepted here because the channel gets a file, and so a
  // maxval, of its own. PAM refuses the same pair further down.
  AddExtraChannel(&ppf, JXL_CHANNEL_DEPTH, 6, JXL_TYPE_UINT8);
  ppf.icc = testing::Bytes("profile");
  EncodedImage encoded;
  ASSERT_TRUE(GetPPMEncoder()->Encode(ppf, &encoded, nullptr));
  EXPECT_EQ(encoded.bitstreams.size(), 3u);
  // The outer index is the extra channel and the inner one the frame, hence one entry holding
  // three files.
  ASSERT_EQ(encoded.extra_channel_bitstreams.size(), 1u);
  ASSERT_EQ(encoded.extra_channel_bitstreams[0].size(), 3u);
  // The extra channel's maxval comes from its own depth.
  EXPECT_TRUE(StartsWith(encoded.extra_channel_bitstreams[0][2], "P5\n3 2\n63\n"));
  // The last frame is checked because the pattern changes with the frame: this channel's first
  // sample is 30 in frame 0 and 40 in frame 2, so writing the first frame again would not pass.
  EXPECT_EQ(Body(encoded.extra_channel_bitstreams[0][2], strlen("P5\n3 2\n63\n")),
            PixelBytes(ppf.frames[2].extra_channels[0]));
  // The profile comes back beside the image files, not inside them.
  EXPECT_EQ(testing::Text(encoded.icc), "profile");
}

// An extra channel whose samples are wider or narrower than its depth says would get a header
// that disagrees with the bytes after it.
TEST(JxlEncPnm, ExtraChannelOfMismatchedWidthFails) {
  // The colour image is valid in both cases, so only the extra channel can cause the failure. A
  // maxval of 255 promises one byte per sample where the buffer holds two; 65535 promises two
  // where it holds one.
  const struct {
    const char* name;
    JxlDataType colour_type;
    uint32_t colour_bits;
    uint32_t ec_bits;
  } kCases[] = {
      {"8-bit channel in 16-bit samples", JXL_TYPE_UINT16, 16, 8},
      {"16-bit channel in 8-bit samples", JXL_TYPE_UINT8, 8, 16},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Both factories take RGB input, so both have to apply the check to the extra channel.
    for (auto factory : {GetPPMEncoder, GetPNMEncoder}) {
      PackedPixelFile ppf = MakeFile({.type = c.colour_type, .bits = c.colour_bits});
      AddExtraChannel(&ppf, JXL_CHANNEL_ALPHA, c.ec_bits, c.colour_type);
      EncodedImage encoded;
      EXPECT_FALSE(factory()->Encode(ppf, &encoded, nullptr));
    }
  }
  // The same channel at a width that matches its depth is fine.
  PackedPixelFile ppf = MakeFile({.type = JXL_TYPE_UINT16, .bits = 16});
  // Width and depth need not be equal: 12 bits need two bytes, which 16-bit samples provide, and
  // maxval becomes 2^12 - 1 = 4095.
  AddExtraChannel(&ppf, JXL_CHANNEL_ALPHA, 12, JXL_TYPE_UINT16);
  EncodedImage encoded;
  ASSERT_TRUE(GetPPMEncoder()->Encode(ppf, &encoded, nullptr));
  EXPECT_TRUE(StartsWith(encoded.extra_channel_bitstreams[0][0], "P5\n3 2\n4095\n"));
}

TEST(JxlEncPnm, PamInterleavesExtraChannels) {
  // Alpha is part of the colour image, so each pixel has 4 colour samples plus 1 from the added
  // channel, the DEPTH 5 below. RGB_ALPHA covers the first four and the added channel gets a
  // TUPLTYPE line of its own.
  PackedPixelFile ppf = MakeFile({.xsize = 2, .ysize = 1, .alpha = true});
  AddExtraChannel(&ppf, JXL_CHANNEL_DEPTH, 8, JXL_TYPE_UINT8);
  EncodedImage encoded;
  ASSERT_TRUE(GetPAMEncoder()->Encode(ppf, &encoded, nullptr));
  const std::string header =
      "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nTUPLTYPE Depth\nENDHDR\n";
  ASSERT_TRUE(StartsWith(encoded.bitstreams[0], header));
  const uint8_t* color = static_cast<const uint8_t*>(ppf.frames[0].color.pixels());
  const uint8_t* depth = static_cast<const uint8_t*>(ppf.frames[0].extra_channels[0].pixels());
  // Pixel 0 is color[0..3] then depth[0]; pixel 1 starts at color[4]. Different buffers feed each
  // pixel, so appending the depth plane after the colour would fail.
  const std::vector<uint8_t> expected = {color[0], color[1], color[2], color[3], depth[0],
                                         color[4], color[5], color[6], color[7], depth[1]};
  EXPECT_EQ(Body(encoded.bitstreams[0], header.size()), expected);
  // The extra channel travels inside the frame file: one empty entry per frame.
  ASSERT_EQ(encoded.extra_channel_bitstreams.size(), 1u);
  // The empty entry keeps the channel-then-frame indexing valid for callers that walk the extra
  // channel files.
  ASSERT_EQ(encoded.extra_channel_bitstreams[0].size(), 1u);
  EXPECT_TRUE(encoded.extra_channel_bitstreams[0][0].empty());
  EXPECT_TRUE(GetPAMEncoder()->AcceptsCmyk());
}

TEST(JxlEncPnm, PamTupleTypeNames) {
  // Plain numbers let the table include values between and beyond the named types. Case matters:
  // type 15 is written "Unknown", while 7, 14 and 17 give "UNKNOWN".
  const struct {
    uint32_t type;
    const char* name;
  } kCases[] = {{0, "Alpha"},  {1, "Depth"},    {2, "SpotColor"}, {3, "SelectionMask"},
                {4, "Black"},  {5, "CFA"},      {6, "Thermal"},   {7, "UNKNOWN"},
                {14, "UNKNOWN"}, {15, "Unknown"}, {16, "Optional"}, {17, "UNKNOWN"}};
  for (const auto& c : kCases) {
    PackedPixelFile ppf = MakeFile({.xsize = 1, .ysize = 1, .color_channels = 1});
    AddExtraChannel(&ppf, static_cast<JxlExtraChannelType>(c.type), 8, JXL_TYPE_UINT8);
    EncodedImage encoded;
    ASSERT_TRUE(GetPAMEncoder()->Encode(ppf, &encoded, nullptr));
    const std::string file = testing::Text(encoded.bitstreams[0]);
    // Matching from the colour line through ENDHDR requires the whole name, directly after
    // GRAYSCALE and with no further tuple line behind it.
    EXPECT_NE(file.find(std::string("TUPLTYPE GRAYSCALE\nTUPLTYPE ") + c.name + "\nENDHDR\n"),
              std::string::npos)
        << c.type;
  }
}

TEST(JxlEncPnm, PamRefusesMismatchedChannels) {
  {
    // A PAM file has one MAXVAL for all its samples, and 8-bit colour needs 255 where this channel
    // needs 63.
    PackedPixelFile ppf = MakeFile({});
    AddExtraChannel(&ppf, JXL_CHANNEL_DEPTH, 6, JXL_TYPE_UINT8);  // depth differs from image
    EncodedImage encoded;
    EXPECT_FALSE(GetPAMEncoder()->Encode(ppf, &encoded, nullptr));
  }
  {
    PackedPixelFile ppf = MakeFile({.type = JXL_TYPE_UINT16, .bits = 16});
    // Depth and sample type agree with the colour image, so byte order is the sole difference: the
    // colour is big endian by default.
    AddExtraChannel(&ppf, JXL_CHANNEL_DEPTH, 16, JXL_TYPE_UINT16, JXL_LITTLE_ENDIAN);
    EncodedImage encoded;
    EXPECT_FALSE(GetPAMEncoder()->Encode(ppf, &encoded, nullptr));
  }
  {
    // 200 extra channels do not fit the 2000-byte header.
    PackedPixelFile ppf = MakeFile({.xsize = 1, .ysize = 1});
    // Each channel adds the 23-byte line "TUPLTYPE SelectionMask\n", about 4600 bytes in total.
    for (int i = 0; i < 200; ++i) {
      AddExtraChannel(&ppf, JXL_CHANNEL_SELECTION_MASK, 8, JXL_TYPE_UINT8);
    }
    EncodedImage encoded;
    EXPECT_FALSE(GetPAMEncoder()->Encode(ppf, &encoded, nullptr));
  }
}

TEST(JxlEncPnm, RefusesWhatItCannotWrite) {
  // Each case asks for a channel count or sample type its writer does not support. The expected
  // result is a failed Encode, not a converted or partial image.
  const struct {
    const char* name;
    std::unique_ptr<Encoder> (*factory)();
    ImageShape shape;
  } kCases[] = {
      {"ppm grey", GetPPMEncoder, {.color_channels = 1}},
      {"pgm rgb", GetPGMEncoder, {.color_channels = 3}},
      {"ppm rgba", GetPPMEncoder, {.alpha = true}},
      {"ppm float", GetPPMEncoder, {.type = JXL_TYPE_FLOAT, .bits = 32}},
      {"pfm bytes", GetPFMEncoder, {}},
      {"pam float", GetPAMEncoder, {.type = JXL_TYPE_FLOAT, .bits = 32}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EncodedImage encoded;
    EXPECT_FALSE(c.factory()->Encode(MakeFile(c.shape), &encoded, nullptr));
  }
}

TEST(JxlEncPgx, HeaderAndBigEndianSamples) {
  PackedPixelFile ppf = MakeFile({.color_channels = 1});
  EncodedImage encoded;
  ASSERT_TRUE(GetPGXEncoder()->Encode(ppf, &encoded, nullptr));
  EXPECT_TRUE(StartsWith(encoded.bitstreams[0], "PG ML + 8 3 2\n"));
  // The header is 14 bytes and the 3x2 grey image adds one byte per pixel.
  EXPECT_EQ(encoded.bitstreams[0].size(), 14u + 6u);

  PackedPixelFile little = MakeFile({.xsize = 1, .ysize = 1, .color_channels = 1,
                                     .type = JXL_TYPE_UINT16, .endianness = JXL_LITTLE_ENDIAN,
                                     .bits = 16});
  // Replaces the pattern value with one whose two bytes differ, so a missing swap shows.
  uint8_t* sample = static_cast<uint8_t*>(little.frames[0].color.pixels());
  sample[0] = 0x34;  // 0x1234 stored little endian
  sample[1] = 0x12;
  little.icc = testing::Bytes("profile");
  // encoded still holds the first file. Reading index 0 afterwards also checks that a new Encode
  // replaces earlier output instead of appending to it.
  ASSERT_TRUE(GetPGXEncoder()->Encode(little, &encoded, nullptr));
  const std::vector<uint8_t>& file = encoded.bitstreams[0];
  EXPECT_TRUE(StartsWith(file, "PG ML + 16 1 1\n"));
  EXPECT_EQ(Body(file, strlen("PG ML + 16 1 1\n")), (std::vector<uint8_t>{0x12, 0x34}));
  EXPECT_EQ(testing::Text(encoded.icc), "profile");
}

TEST(JxlEncPgx, OneFilePerFrameAndOnlyGreyAt8Or16Bits) {
  EncodedImage encoded;
  ASSERT_TRUE(GetPGXEncoder()->Encode(MakeFile({.color_channels = 1, .frames = 4}), &encoded,
                                      nullptr));
  EXPECT_EQ(encoded.bitstreams.size(), 4u);
  // Each shape breaks one rule: a depth of 12 bits, three colour channels, or an alpha channel
  // beside the grey.
  for (const ImageShape& shape : {ImageShape{.color_channels = 1, .type = JXL_TYPE_UINT16, .bits = 12},
                                ImageShape{.color_channels = 3},
                                ImageShape{.color_channels = 1, .alpha = true}}) {
    EncodedImage failed;
    EXPECT_FALSE(GetPGXEncoder()->Encode(MakeFile(shape), &failed, nullptr));
  }
}

}  // namespace
}  // namespace jxl::extras
