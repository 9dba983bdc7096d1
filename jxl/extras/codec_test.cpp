// Codec identification by name and by content, and the decoding dispatch.
#include "jxl/extras/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "jxl/extras/test_fixture.h"

namespace jxl {
namespace extras {
namespace {

// Runs each path twice, once with an empty extension string to be filled and once with the
// optional pointers left null, and expects the same codec both times.
TEST(CodecFromPathTest, Table) {
  struct Case {
    const char* path;
    Codec codec;
    const char* extension;  // handed back through an empty caller string
  };
  // Besides the plain extensions, the rows cover dots in directory names, a trailing dot, a
  // backslash path, a name that is only an extension, and mixed case, which the returned extension
  // must keep.
  const Case cases[] = {
      {"a.png", Codec::kPNG, ".png"},
      {"dir.d/image", Codec::kUnknown, ""},
      {"C:\\out\\IMG.JPEG", Codec::kJPG, ".JPEG"},
      {"name.", Codec::kUnknown, ""},
      {"x.jpg", Codec::kJPG, ".jpg"},
      {"x.pam", Codec::kPNM, ".pam"},
      {"x.PGM", Codec::kPNM, ".PGM"},
      {"x.pnm", Codec::kPNM, ".pnm"},
      {"x.ppm", Codec::kPNM, ".ppm"},
      {"x.pgx", Codec::kPGX, ".pgx"},
      {"x.Gif", Codec::kGIF, ".Gif"},
      {"x.exr", Codec::kEXR, ".exr"},
      {"x.jxl", Codec::kUnknown, ".jxl"},
      {"x.apng", Codec::kUnknown, ".apng"},
      {"archive.tar.png", Codec::kPNG, ".png"},
      {"a.png/b", Codec::kUnknown, ""},
      {".png", Codec::kPNG, ".png"},
      {"", Codec::kUnknown, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Must be a fresh, empty string for each row: text left from the row before would force that
    // row's format.
    std::string extension;
    EXPECT_EQ(CodecFromPath(c.path, nullptr, &extension), c.codec);
    EXPECT_EQ(extension, c.extension);
    EXPECT_EQ(CodecFromPath(c.path), c.codec);
  }
}

TEST(CodecFromPathTest, FloatPnmSetsBitsAndCallerExtensionWins) {
  for (const char* path : {"x.pfm", "x.PFM"}) {
    size_t bits = 8;
    EXPECT_EQ(CodecFromPath(path, &bits), Codec::kPNM);
    EXPECT_EQ(bits, 32u);
  }
  // Starts at 8 to show that an extension other than ".pfm" leaves the caller's value alone.
  size_t bits = 8;
  CodecFromPath("x.ppm", &bits);
  EXPECT_EQ(bits, 8u);

  // The forced ".png" beats the path's ".jpg" and is not overwritten with the extension found.
  std::string forced = ".png";
  EXPECT_EQ(CodecFromPath("out.jpg", nullptr, &forced), Codec::kPNG);
  EXPECT_EQ(forced, ".png");
}

TEST(DetectCodecTest, Table) {
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    Codec codec;
  };
  // Takes an explicit length so that a zero byte inside the text is kept, as in the eight bytes of
  // "GIF89a\1\0".
  auto bytes = [](const char* text, size_t n) {
    return std::vector<uint8_t>(text, text + n);
  };
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Many rows sit on the length limits inside DetectCodec. A bare codestream is tried at 2, 3, 8
  // and 9 bytes because different branches handle those sizes, and signatures cut one byte short
  // (container at 8, PNG at 7, GIF at 5) must give kUnknown.
  const Case cases[] = {
      {"empty", {}, Codec::kUnknown},
      {"one byte", {0xFF}, Codec::kUnknown},
      {"codestream 2 bytes", {0xFF, 0x0A}, Codec::kJXL},
      {"codestream 3 bytes", {0xFF, 0x0A, 0}, Codec::kJXL},
      {"codestream 8 bytes", {0xFF, 0x0A, 0, 0, 0, 0, 0, 0}, Codec::kJXL},
      {"codestream 9 bytes", {0xFF, 0x0A, 0, 0, 0, 0, 0, 0, 0}, Codec::kJXL},
      {"container", {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A}, Codec::kJXL},
      {"container cut to 8", {0, 0, 0, 0x0C, 'J', 'X', 'L', ' '}, Codec::kUnknown},
      {"P5 alone", bytes("P5", 2), Codec::kPNM},
      {"Pf", bytes("Pf\n", 3), Codec::kPNM},
      {"P7 header", bytes("P7\nWIDTH 1\n", 10), Codec::kPNM},
      {"P8", bytes("P8\n1 1\n", 7), Codec::kUnknown},
      {"PGX 7 bytes", bytes("PG ML +", 7), Codec::kPGX},
      {"PGX LM -", bytes("PG LM - 8 1 1\n", 14), Codec::kPGX},
      {"PGX bad order", bytes("PG XX +", 7), Codec::kUnknown},
      {"PNG", png, Codec::kPNG},
      {"PNG cut to 7", std::vector<uint8_t>(png.begin(), png.begin() + 7), Codec::kUnknown},
      {"JPEG E0", {0xFF, 0xD8, 0xFF, 0xE0}, Codec::kJPG},
      {"JPEG DB", {0xFF, 0xD8, 0xFF, 0xDB, 0}, Codec::kJPG},
      {"JPEG EE", {0xFF, 0xD8, 0xFF, 0xEE, 0, 0, 0, 0, 0, 0}, Codec::kJPG},
      {"JPEG C0", {0xFF, 0xD8, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0}, Codec::kUnknown},
      {"GIF87a", bytes("GIF87a", 6), Codec::kGIF},
      {"GIF89a", bytes("GIF89a\1\0", 8), Codec::kGIF},
      {"GIF87", bytes("GIF87", 5), Codec::kUnknown},
      {"EXR", {0x76, 0x2F, 0x31, 0x01}, Codec::kEXR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(DetectCodec(Span<const uint8_t>(c.bytes.data(), c.bytes.size())), c.codec);
  }
}

TEST(CodecListTest, BuiltInReaders) {
  // Pins one build configuration: APNG, GIF and JPEG readers present, EXR absent. Building with
  // another set of readers makes this test fail, as does reordering the list.
  EXPECT_EQ(ListOfDecodeCodecs(), "JXL, PPM, PNM, PFM, PAM, PGX, PNG, APNG, GIF, JPEG");
  EXPECT_TRUE(CanDecode(Codec::kPNM));
  EXPECT_TRUE(CanDecode(Codec::kPGX));
  EXPECT_TRUE(CanDecode(Codec::kJXL));
  EXPECT_TRUE(CanDecode(Codec::kPNG));
  EXPECT_TRUE(CanDecode(Codec::kJPG));
  EXPECT_TRUE(CanDecode(Codec::kGIF));
  EXPECT_FALSE(CanDecode(Codec::kEXR));
  EXPECT_FALSE(CanDecode(Codec::kUnknown));
}

class DecodeBytesTest : public test::FixtureTest {};

TEST_F(DecodeBytesTest, ShortInputsAreRefusedBeforeAnyReader) {
  const std::vector<uint8_t> eight = {0xFF, 0x0A, 0, 0, 0, 0, 0, 0};
  PackedPixelFile ppf;
  // An arbitrary marker value; finding it again afterwards shows that the reset of *ppf was not
  // reached.
  ppf.info.xsize = 77;
  Codec codec = Codec::kPNG;
  EXPECT_FALSE(DecodeBytes(Span<const uint8_t>(eight.data(), eight.size()), ColorHints(), &ppf,
                           nullptr, &codec));
  EXPECT_EQ(ppf.info.xsize, 77u);  // untouched: no reader ran
  EXPECT_EQ(codec, Codec::kPNG);

  // Nine bytes of codestream reach the JPEG XL decoder (which finds them truncated).
  const std::vector<uint8_t> nine = {0xFF, 0x0A, 0, 0, 0, 0, 0, 0, 0};
  // The capture lets the test check that the decoder printed a message, which shows that nine
  // bytes got past the length check.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(DecodeBytes(Span<const uint8_t>(nine.data(), nine.size()), ColorHints(), &ppf));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");

  // Sixteen bytes are long enough but match no signature, so the call fails in the default case of
  // the switch.
  const std::vector<uint8_t> unknown(16, 'z');
  EXPECT_FALSE(DecodeBytes(Span<const uint8_t>(unknown.data(), unknown.size()), ColorHints(), &ppf));
  // The signature is recognised as EXR, yet decoding must fail because this build has no EXR
  // reader.
  const std::vector<uint8_t> exr = {0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0, 0, 0};
  EXPECT_FALSE(DecodeBytes(Span<const uint8_t>(exr.data(), exr.size()), ColorHints(), &ppf));
}

TEST_F(DecodeBytesTest, JpegXlInputBecomesFloatSamplesWithHintsApplied) {
  // The sizes differ so that a missed turn shows up in the dimensions, and alpha makes four
  // channels.
  const std::vector<uint8_t> file = MakeJxl("in.jxl", "--size 5x4 --alpha --orientation 6");
  const std::vector<uint8_t> fed = RawSamples("in.jxl", 0);
  ColorHints hints;
  // One hint that must take effect and one that must not, which tells applied metadata from
  // overridden colour.
  hints.Add("exif", "MM");
  hints.Add("color_space", "Gra_D65_Rel_SRG");  // ignored: the file knows its colour
  PackedPixelFile ppf;
  Codec codec = Codec::kUnknown;
  ASSERT_TRUE(DecodeBytes(Span<const uint8_t>(file.data(), file.size()), hints, &ppf, nullptr,
                          &codec));
  EXPECT_EQ(codec, Codec::kJXL);
  EXPECT_EQ(ppf.metadata.exif, std::vector<uint8_t>({'M', 'M'}));
  EXPECT_EQ(ppf.color_encoding.color_space, JXL_COLOR_SPACE_RGB);
  EXPECT_EQ(ppf.info.bits_per_sample, 8u);  // the codestream's depth, not float's
  EXPECT_EQ(ppf.info.orientation, JXL_ORIENT_IDENTITY);
  ASSERT_EQ(ppf.frames.size(), 1u);
  const PackedImage& color = ppf.frames[0].color;
  EXPECT_EQ(color.format.data_type, JXL_TYPE_FLOAT);
  // Fatal, like the size checks below, because the pixel loop assumes four floats per pixel.
  ASSERT_EQ(color.format.num_channels, 4u);
  // Orientation 6 turned the 5x4 image into 4x5: pixel (x, y) came from (y, 3 - x).
  ASSERT_EQ(color.xsize, 4u);
  ASSERT_EQ(color.ysize, 5u);
  for (size_t y = 0; y < 5; ++y) {
    for (size_t x = 0; x < 4; ++x) {
      // The stride counts bytes, so the row offset is added to a byte pointer before the cast; x *
      // 4 then steps in floats.
      const float* px = reinterpret_cast<const float*>(static_cast<const uint8_t*>(color.pixels()) +
                                                       y * color.stride) + x * 4;
      // Index into the unturned 5-wide source with four samples per pixel. Output (0, 0) comes
      // from column 0 of row 3, so (3 * 5 + 0) * 4 = 60; output (3, 4) comes from column 4 of row
      // 0, which is 16.
      const size_t src = ((3 - x) * 5 + y) * 4;
      for (size_t c = 0; c < 4; ++c) {
        // The source samples are 8-bit, so 255 maps to 1.0. The tolerance is far below one 8-bit
        // step, about 0.0039, so a neighbouring value cannot pass.
        EXPECT_NEAR(px[c], fed[src + c] / 255.0f, 1e-6) << x << "," << y << "," << c;
      }
    }
  }
}

}  // namespace
}  // namespace extras
}  // namespace jxl
