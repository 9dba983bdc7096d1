/*
 * Tests the APNG decoder on PNG files that are built in memory, so that each case controls its
 * chunks byte by byte. A test chains PngBuilder calls in file order, passes the bytes to Decode
 * and compares the resulting PackedPixelFile with expected pixels, colour fields, metadata or
 * frame settings. The groups cover still images, colour chunks, metadata, animation and malformed
 * files, the last of which run from one table. One animation test also encodes the result and
 * compares it with what the ffmpeg command composes, so it needs that program at run time.
 */
#include "jxl/extras/dec/apng.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "jxl/extras/dec/tests/jxl_roundtrip.h"
#include "jxl/extras/dec/tests/png_builder.h"
#include "jxl/extras/dec/tests/test_support.h"

namespace jxl {
namespace extras {
namespace {

using test::AppendBE32;
using test::AsSpan;
using test::Bytes;
using test::PngBuilder;

// Colour type values of the PNG format, in which 1 stands for a palette, 2 for colour and 4 for
// alpha: a palette image is 2 + 1, an RGBA image 2 + 4.
constexpr uint8_t kGrey = 0, kRgb = 2, kPalette = 3, kRgba = 6;

// Passes no size constraints, so a failure seen through this helper comes from the file or the
// hints; the limits have their own test at the end.
Status Decode(const Bytes& file, PackedPixelFile* ppf, const ColorHints& hints = ColorHints()) {
  return DecodeImageAPNG(AsSpan(file), hints, ppf, nullptr);
}

// Copies the pixel buffer in its stored layout, so 16-bit samples appear as two bytes in the order
// that the format states.
Bytes PixelBytes(const PackedImage& image) {
  const uint8_t* p = static_cast<const uint8_t*>(image.pixels());
  return Bytes(p, p + image.pixels_size);
}

Bytes Be32(uint32_t value) {
  Bytes b;
  AppendBE32(&b, value);
  return b;
}

// A uniform RGBA rectangle.
Bytes Fill(size_t width, size_t height, Bytes rgba) {
  Bytes out;
  for (size_t i = 0; i < width * height; ++i) out.insert(out.end(), rgba.begin(), rgba.end());
  return out;
}

// The twelve values differ, so a swapped channel, pixel or row shows up in a comparison.
const Bytes kRgbPixels = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};  // 2 x 2

// The baseline case: without any colour chunk the result must be sRGB with relative intent, and
// without acTL it must be one uncropped frame that is also the last.
TEST(ApngReaderTest, PlainRgbImage) {
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(PngBuilder(2, 2, 8, kRgb).Idat(kRgbPixels, 6).Iend().bytes(), &ppf));
  EXPECT_EQ(ppf.info.xsize, 2u);
  EXPECT_EQ(ppf.info.num_color_channels, 3u);
  EXPECT_EQ(ppf.info.bits_per_sample, 8u);
  EXPECT_EQ(ppf.info.alpha_bits, 0u);
  EXPECT_FALSE(ppf.info.have_animation);
  EXPECT_EQ(ppf.color_encoding.color_space, JXL_COLOR_SPACE_RGB);
  EXPECT_EQ(ppf.color_encoding.primaries, JXL_PRIMARIES_SRGB);
  EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_SRGB);
  EXPECT_EQ(ppf.color_encoding.rendering_intent, JXL_RENDERING_INTENT_RELATIVE);
  ASSERT_EQ(ppf.frames.size(), 1u);
  const PackedFrame& frame = ppf.frames[0];
  EXPECT_EQ(frame.color.format.num_channels, 3u);
  EXPECT_EQ(frame.color.format.data_type, JXL_TYPE_UINT8);
  EXPECT_EQ(PixelBytes(frame.color), kRgbPixels);
  EXPECT_FALSE(frame.frame_info.layer_info.have_crop);
  EXPECT_TRUE(frame.frame_info.is_last);
}

TEST(ApngReaderTest, SixteenBitGreyWithTransparencyKey) {
  // Samples 0x1234 and the transparent value 0x0102.
  const Bytes rows = {0x12, 0x34, 0x01, 0x02};
  PackedPixelFile ppf;
  const Bytes file =
      PngBuilder(2, 1, 16, kGrey).Chunk("tRNS", {0x01, 0x02}).Idat(rows, 4).Iend().bytes();
  ASSERT_TRUE(Decode(file, &ppf));
  EXPECT_EQ(ppf.info.num_color_channels, 1u);
  // The tRNS key turns into a real alpha channel as deep as the samples. The grey value that
  // equals the key gets alpha 0 and keeps its sample, the other one gets 0xFFFF.
  EXPECT_EQ(ppf.info.alpha_bits, 16u);
  EXPECT_EQ(ppf.color_encoding.color_space, JXL_COLOR_SPACE_GRAY);
  const PackedImage& image = ppf.frames[0].color;
  EXPECT_EQ(image.format.num_channels, 2u);
  EXPECT_EQ(image.format.data_type, JXL_TYPE_UINT16);
  EXPECT_EQ(image.format.endianness, JXL_BIG_ENDIAN);
  EXPECT_EQ(PixelBytes(image), (Bytes{0x12, 0x34, 0xFF, 0xFF, 0x01, 0x02, 0x00, 0x00}));
}

TEST(ApngReaderTest, LowDepthPaletteExpandsToRgba) {
  // 2-bit indices 0, 1, 2, 1 in one byte; entry 1 is half transparent.
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(PngBuilder(4, 1, 2, kPalette)
                         .Chunk("PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9})
                         .Chunk("tRNS", {255, 128})
                         .Idat({0b00011001}, 1)
                         .Iend()
                         .bytes(),
                     &ppf));
  // The depth reported is that of the palette entries, not the 2 bits of the indices. Entry 2 has
  // no tRNS value, as the chunk lists two, and so becomes opaque.
  EXPECT_EQ(ppf.info.bits_per_sample, 8u);
  EXPECT_EQ(ppf.info.alpha_bits, 8u);
  EXPECT_EQ(PixelBytes(ppf.frames[0].color),
            (Bytes{1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 255, 4, 5, 6, 128}));
}

TEST(ApngReaderTest, InterlacedImageIsReassembled) {
  Bytes pixels(5 * 5);
  // The largest value is 24 * 9 = 216, so no value wraps and all 25 pixels differ; a pixel put in
  // the wrong place cannot go unnoticed.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 9);
  // Adam7 passes of a 5 x 5 grey image, each row with filter byte 0.
  const int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  Bytes filtered;
  // Each entry holds x start, y start, x step and y step. The passes carry 1, 1, 2, 2, 3, 6 and 10
  // pixels, which add up to the 25 of the image.
  for (const auto& pass : kPasses) {
    for (int y = pass[1]; y < 5; y += pass[3]) {
      // A pass without columns has no rows in the stream either, so not even a filter byte may be
      // written for it.
      if (pass[0] >= 5) break;
      filtered.push_back(0);
      for (int x = pass[0]; x < 5; x += pass[2]) filtered.push_back(pixels[y * 5 + x]);
    }
  }
  uLongf size = compressBound(filtered.size());
  Bytes compressed(size);
  compress2(compressed.data(), &size, filtered.data(), filtered.size(), 9);
  // compressBound gives an upper limit and compress2 stores the real length in size, so the unused
  // tail has to be cut off.
  compressed.resize(size);
  PackedPixelFile ppf;
  // The stream is added as a raw IDAT chunk because it already contains its filter bytes, arranged
  // by pass rather than by image row.
  const Bytes file =
      PngBuilder(5, 5, 8, kGrey, /*interlace=*/1).Chunk("IDAT", compressed).Iend().bytes();
  ASSERT_TRUE(Decode(file, &ppf));
  EXPECT_EQ(PixelBytes(ppf.frames[0].color), pixels);
}

TEST(ApngReaderTest, SignificantBitsLowerTheDepth) {
  // When the channels differ, the largest count decides: 5, 6 and 5 give 6 bits. A smaller result
  // would drop precision from the green channel.
  for (const auto& [sbit, bits] : {std::pair<Bytes, uint32_t>{{5, 6, 5}, 6}, {{5, 5, 5}, 5}}) {
    PackedPixelFile ppf;
    const Bytes file =
        PngBuilder(2, 2, 8, kRgb).Chunk("sBIT", sbit).Idat(kRgbPixels, 6).Iend().bytes();
    ASSERT_TRUE(Decode(file, &ppf));
    EXPECT_EQ(ppf.info.bits_per_sample, bits);
  }
}

// --- colour chunks -------------------------------------------------------------------------------

using ChunkList = std::vector<std::pair<std::string, Bytes>>;

// Builds a 2 x 2 image with the given chunks, in the given order, between the header and the image
// data. The row size covers RGB (6 bytes) and grey (2 bytes) at 8 bits; another colour type would
// need its own size here.
Bytes WithChunks(const ChunkList& chunks, uint8_t color_type = kRgb) {
  PngBuilder png(2, 2, 8, color_type);
  for (const auto& [type, data] : chunks) png.Chunk(type, data);
  const size_t row_bytes = color_type == kRgb ? 6 : 2;
  return png.Idat(Bytes(row_bytes * 2, 7), row_bytes).Iend().bytes();
}

TEST(ApngColorTest, GammaAloneKeepsSrgbPrimaries) {
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(WithChunks({{"gAMA", Be32(45455)}}), &ppf));
  EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_GAMMA);
  // gAMA stores the exponent times 100000, so 45455 stands for 0.45455.
  EXPECT_NEAR(ppf.color_encoding.gamma, 0.45455, 1e-12);
  EXPECT_EQ(ppf.color_encoding.primaries, JXL_PRIMARIES_SRGB);
}

// The two orders show that the result does not depend on which chunk is read last. The sRGB byte 0
// is the perceptual intent, which also sets the case apart from the default relative intent.
TEST(ApngColorTest, SrgbWinsOverGammaInEitherOrder) {
  for (const ChunkList& chunks : {ChunkList{{"gAMA", Be32(45455)}, {"sRGB", {0}}},
                                  ChunkList{{"sRGB", {0}}, {"gAMA", Be32(45455)}}}) {
    PackedPixelFile ppf;
    ASSERT_TRUE(Decode(WithChunks(chunks), &ppf));
    EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_SRGB);
    EXPECT_EQ(ppf.color_encoding.rendering_intent, JXL_RENDERING_INTENT_PERCEPTUAL);
  }
}

TEST(ApngColorTest, ChromaticitiesBecomeCustomPrimaries) {
  Bytes chrm;
  // cHRM lists x and y of white, red, green and blue, times 100000. The sixth number, 60000, is
  // therefore green y = 0.6, and the seventh, 15000, is blue x = 0.15.
  for (uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) {
    AppendBE32(&chrm, v);
  }
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(WithChunks({{"cHRM", chrm}}), &ppf));
  EXPECT_EQ(ppf.color_encoding.white_point, JXL_WHITE_POINT_CUSTOM);
  EXPECT_NEAR(ppf.color_encoding.white_point_xy[0], 0.3127, 1e-12);
  EXPECT_EQ(ppf.color_encoding.primaries, JXL_PRIMARIES_CUSTOM);
  EXPECT_NEAR(ppf.color_encoding.primaries_green_xy[1], 0.6, 1e-12);
  EXPECT_NEAR(ppf.color_encoding.primaries_blue_xy[0], 0.15, 1e-12);
}

Bytes Chrm(std::initializer_list<uint32_t> values) {
  Bytes chrm;
  for (uint32_t v : values) AppendBE32(&chrm, v);
  return chrm;
}

// Chromaticities that cannot make a colour space are ignored, as libpng ignores them: the image
// keeps the sRGB defaults, and a gAMA beside them still applies.
TEST(ApngColorTest, ImpossibleChromaticitiesAreIgnored) {
  // Each entry breaks a different condition. Red 0.7 + 0.4 exceeds 1, a white y of 0 cannot be
  // divided by, and the points (0.1, 0.1), (0.2, 0.2) and (0.3, 0.3) lie on a line and so span no
  // triangle.
  const std::pair<const char*, Bytes> cases[] = {
      {"white_point_beyond_the_diagram",
       Chrm({100000, 1, 64000, 33000, 30000, 60000, 15000, 6000})},
      {"zeros", Bytes(32, 0)},
      {"white_y_zero", Chrm({31270, 0, 64000, 33000, 30000, 60000, 15000, 6000})},
      {"red_x_plus_y_above_1", Chrm({31270, 32900, 70000, 40000, 30000, 60000, 15000, 6000})},
      {"huge", Bytes(32, 0xFF)},
      {"collinear_primaries", Chrm({31270, 32900, 10000, 10000, 20000, 20000, 30000, 30000})},
  };
  for (uint8_t color_type : {kRgb, kGrey}) {
    for (const auto& [name, chrm] : cases) {
      SCOPED_TRACE(name);
      PackedPixelFile ppf;
      // The gAMA chunk follows the bad cHRM, so the gamma check below proves that reading went on
      // after the chunk was ignored.
      ASSERT_TRUE(Decode(WithChunks({{"cHRM", chrm}, {"gAMA", Be32(45455)}}, color_type), &ppf));
      EXPECT_EQ(ppf.color_encoding.white_point, JXL_WHITE_POINT_D65);
      EXPECT_EQ(ppf.color_encoding.primaries, JXL_PRIMARIES_SRGB);
      EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_GAMMA);
    }
  }
  // A second cHRM still fails, also after an ignored one.
  PackedPixelFile ppf;
  EXPECT_FALSE(Decode(WithChunks({{"cHRM", Bytes(32, 0)}, {"cHRM", Bytes(32, 0)}}), &ppf));
}

TEST(ApngColorTest, CicpPqKeepsTheLightLevel) {
  PackedPixelFile ppf;
  // cLLi holds the maximum content light level and then the frame average, in units of 0.0001
  // nits: 40000000 is 4000 nits and 1000000 is 100 nits.
  Bytes clli = Be32(40000000);  // 4000 nits
  AppendBE32(&clli, 1000000);
  // The cICP bytes are primaries, transfer function, matrix and full range flag; here BT.2100
  // primaries with PQ, the identity matrix and full range.
  ASSERT_TRUE(Decode(WithChunks({{"cICP", {9, 16, 0, 1}}, {"cLLi", clli}}), &ppf));
  EXPECT_EQ(ppf.color_encoding.primaries, JXL_PRIMARIES_2100);
  EXPECT_EQ(ppf.color_encoding.white_point, JXL_WHITE_POINT_D65);
  EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_PQ);
  EXPECT_FLOAT_EQ(ppf.info.intensity_target, 4000.0f);

  PackedPixelFile srgb;
  ASSERT_TRUE(Decode(WithChunks({{"cICP", {1, 13, 0, 1}}, {"cLLi", clli}}), &srgb));
  // The same light level beside an sRGB transfer function must leave the target at its default of
  // 0.
  EXPECT_EQ(srgb.info.intensity_target, 0.0f);
}

// A small display profile that libpng accepts: a header, an empty tag table and filler. libpng
// refuses profiles that compress too well, hence the pseudo-random filler.
Bytes MinimalIccProfile(const char* color_space) {
  // The first 128 bytes are the ICC header. The tag count after it stays 0, and the filler begins
  // at byte 136, so it cannot disturb either.
  Bytes icc(132 + 4 + 200, 0);
  uint32_t state = 12345;
  for (size_t i = 136; i < icc.size(); ++i) {
    state = state * 1103515245 + 12345;
    // Takes the top byte of the generator's state, since the low bits of such a generator repeat
    // after short periods. The fixed seed makes the profile the same in each run.
    icc[i] = state >> 24;
  }
  // The profile has to state its own length in big endian: 336 bytes are 0x150, stored as 00 00 01
  // 50.
  const uint32_t size = icc.size();
  icc[0] = size >> 24;
  icc[1] = size >> 16;
  icc[2] = size >> 8;
  icc[3] = size;
  memcpy(&icc[8], "\x04\x30\x00\x00", 4);  // version 4.3
  memcpy(&icc[12], "mntr", 4);
  memcpy(&icc[16], color_space, 4);
  memcpy(&icc[20], "XYZ ", 4);
  memcpy(&icc[36], "acsp", 4);
  // D50 illuminant (0.9642, 1.0, 0.8249) in s15Fixed16.
  const uint8_t d50[12] = {0x00, 0x00, 0xF6, 0xD6, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xD3, 0x2D};
  memcpy(&icc[68], d50, sizeof(d50));
  return icc;
}

// An iCCP chunk is a profile name, a zero byte, a compression method byte and a zlib stream of the
// profile.
Bytes IccpChunk(const Bytes& profile) {
  Bytes data = test::ToBytes("test");
  data.push_back(0);  // end of name
  data.push_back(0);  // deflate
  uLongf size = compressBound(profile.size());
  Bytes compressed(size);
  compress2(compressed.data(), &size, profile.data(), profile.size(), 9);
  data.insert(data.end(), compressed.begin(), compressed.begin() + size);
  return data;
}

// Covers iCCP alone and together with cICP in both orders. With cICP present the ICC bytes must be
// gone and the colour encoding primary, so that the output does not describe its colours twice.
TEST(ApngColorTest, IccProfileIsPrimaryUnlessCicpCameFirst) {
  const Bytes profile = MinimalIccProfile("RGB ");
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(WithChunks({{"iCCP", IccpChunk(profile)}}), &ppf));
  EXPECT_EQ(ppf.icc, profile);
  EXPECT_EQ(ppf.primary_color_representation, ColorRepresentation::kIccIsPrimary);

  PackedPixelFile cicp_first;
  ASSERT_TRUE(
      Decode(WithChunks({{"cICP", {12, 13, 0, 1}}, {"iCCP", IccpChunk(profile)}}), &cicp_first));
  EXPECT_TRUE(cicp_first.icc.empty());
  EXPECT_EQ(cicp_first.primary_color_representation, ColorRepresentation::kColorEncodingIsPrimary);
  EXPECT_EQ(cicp_first.color_encoding.primaries, JXL_PRIMARIES_P3);

  PackedPixelFile cicp_after;
  ASSERT_TRUE(
      Decode(WithChunks({{"iCCP", IccpChunk(profile)}, {"cICP", {12, 13, 0, 1}}}), &cicp_after));
  EXPECT_TRUE(cicp_after.icc.empty());
  EXPECT_EQ(cicp_after.primary_color_representation, ColorRepresentation::kColorEncodingIsPrimary);
}

// The hint asks for PQ, which differs from the default. The plain file must take it, while one
// sRGB chunk is enough to make the file's own description win.
TEST(ApngColorTest, HintsApplyOnlyWithoutColourChunks) {
  ColorHints hints;
  hints.Add("color_space", "RGB_D65_202_Rel_PeQ");
  PackedPixelFile plain;
  ASSERT_TRUE(Decode(WithChunks({}), &plain, hints));
  EXPECT_EQ(plain.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_PQ);
  PackedPixelFile tagged;
  ASSERT_TRUE(Decode(WithChunks({{"sRGB", {1}}}), &tagged, hints));
  EXPECT_EQ(tagged.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_SRGB);
}

// --- metadata ------------------------------------------------------------------------------------

std::string RawProfileText(const Bytes& payload, bool upper_case) {
  std::string text = "\nexif\n      " + std::to_string(payload.size());
  const char* digits = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
  for (size_t i = 0; i < payload.size(); ++i) {
    if (i % 36 == 0) text += '\n';
    text += digits[payload[i] >> 4];
    text += digits[payload[i] & 15];
  }
  return text + "\n";
}

// The two zero bytes are the end of the key and the compression method of a zTXt chunk; the
// deflated text follows.
Bytes ZtxtChunk(const std::string& key, const std::string& text) {
  Bytes data = test::ToBytes(key);
  data.push_back(0);
  data.push_back(0);
  uLongf size = compressBound(text.size());
  Bytes compressed(size);
  compress2(compressed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9);
  data.insert(data.end(), compressed.begin(), compressed.begin() + size);
  return data;
}

TEST(ApngMetadataTest, RawExifProfileLowerCaseOnly) {
  // "Exif\0\0" and a TIFF header start; more than 36 bytes so the text has two data lines.
  Bytes payload = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
  // These bytes run from 0xA0 to 0xBD, so their hex form contains letters; digits alone would look
  // the same in either case. They bring the payload to 44 bytes, or lines of 36 and 8.
  for (uint8_t i = 0; i < 30; ++i) payload.push_back(0xA0 + i);
  // The first six bytes, "Exif" and two zeros, are a prefix that the decoder strips, which leaves
  // 38 bytes that start with the TIFF header.
  const Bytes expected(payload.begin() + 6, payload.end());

  PackedPixelFile ppf;
  const std::string key = "Raw profile type exif";
  ASSERT_TRUE(Decode(WithChunks({{"zTXt", ZtxtChunk(key, RawProfileText(payload, false))}}), &ppf));
  EXPECT_EQ(ppf.metadata.exif, expected);

  PackedPixelFile upper;
  ASSERT_TRUE(
      Decode(WithChunks({{"zTXt", ZtxtChunk(key, RawProfileText(payload, true))}}), &upper));
  // Upper-case digits make the decoder leave the profile out, yet the image still decodes:
  // unusable metadata is no error.
  EXPECT_TRUE(upper.metadata.exif.empty());

  const Bytes ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  PackedPixelFile short_profile;
  ASSERT_TRUE(Decode(WithChunks({{"tEXt", [&] {
                                   Bytes d = test::ToBytes("Raw profile type exif");
                                   d.push_back(0);
                                   test::Append(&d, RawProfileText(ten, false));
                                   return d;
                                 }()}}),
                     &short_profile));
  // A payload without the "Exif" prefix must arrive whole, and one of ten bytes shows that short
  // profiles are taken too.
  EXPECT_EQ(short_profile.metadata.exif, ten);
}

TEST(ApngMetadataTest, ExifChunkAndXmpText) {
  Bytes itxt = test::ToBytes("XML:com.adobe.xmp");
  itxt.insert(itxt.end(), {0, 0, 0, 0, 0});  // no compression, empty language and keyword
  test::Append(&itxt, "<x:xmpmeta/>");
  PackedPixelFile ppf;
  // Text after the image data is read as well.
  Bytes file = PngBuilder(2, 2, 8, kRgb)
                   .Chunk("eXIf", {'M', 'M', 0, 42, 0, 0, 0, 8})
                   .Idat(kRgbPixels, 6)
                   .Chunk("iTXt", itxt)
                   .Iend()
                   .bytes();
  ASSERT_TRUE(Decode(file, &ppf));
  // An eXIf chunk holds the TIFF data directly, so nothing is stripped from it, unlike the text
  // form.
  EXPECT_EQ(ppf.metadata.exif, (Bytes{'M', 'M', 0, 42, 0, 0, 0, 8}));
  EXPECT_EQ(std::string(ppf.metadata.xmp.begin(), ppf.metadata.xmp.end()), "<x:xmpmeta/>");
}

// --- animation -----------------------------------------------------------------------------------

const Bytes kRed = {255, 0, 0, 255}, kGreen = {0, 255, 0, 128}, kBlue = {0, 0, 255, 255},
            kWhite = {255, 255, 255, 255};

// Four frames on a 4 x 4 canvas: full red kept; a half-transparent green square blended over it
// and disposed to background; a blue square elsewhere disposed to the previous state; a white
// pixel blended at the end.
Bytes FourFrameAnimation() {
  // The Fctl arguments are width, height, x, y, delay numerator and denominator, dispose and
  // blend. Dispose 0 keeps the frame, 1 clears its area and 2 restores what was there before;
  // blend 0 replaces and 1 blends.
  return PngBuilder(4, 4, 8, kRgba)
      .Actl(4)
      .Fctl(4, 4, 0, 0, 1, 10, /*dispose=*/0, /*blend=*/0)
      .Idat(Fill(4, 4, kRed), 16)
      .Fctl(2, 2, 1, 1, 1, 4, 1, 1)
      .Fdat(Fill(2, 2, kGreen), 8)
      .Fctl(2, 2, 2, 2, 1, 3, 2, 0)
      .Fdat(Fill(2, 2, kBlue), 8)
      .Fctl(1, 1, 0, 3, 5, 0, 0, 1)
      .Fdat(Fill(1, 1, kWhite), 4)
      .Iend()
      .bytes();
}

// Checks the crop rectangle and also that the pixel buffer has the same size, since a frame whose
// two sizes disagree could not be encoded as described.
void ExpectLayer(const PackedFrame& frame, int x0, int y0, uint32_t w, uint32_t h) {
  EXPECT_TRUE(frame.frame_info.layer_info.have_crop);
  EXPECT_EQ(frame.frame_info.layer_info.crop_x0, x0);
  EXPECT_EQ(frame.frame_info.layer_info.crop_y0, y0);
  EXPECT_EQ(frame.frame_info.layer_info.xsize, w);
  EXPECT_EQ(frame.frame_info.layer_info.ysize, h);
  EXPECT_EQ(frame.color.xsize, w);
  EXPECT_EQ(frame.color.ysize, h);
}

// Follows the reference slots through the sequence: reference 1 holds the canvas that later frames
// build on, and a frame that must not affect it is saved as 0.
TEST(ApngAnimationTest, DisposeAndBlendBecomeFrameReferences) {
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(FourFrameAnimation(), &ppf));
  EXPECT_TRUE(ppf.info.have_animation);
  // With 1000 ticks per second the durations below are milliseconds: 1/10 s is 100 and 1/4 s is
  // 250.
  EXPECT_EQ(ppf.info.animation.tps_numerator, 1000u);
  // Four APNG frames become five, because disposing the green square to background needs a frame
  // of its own.
  ASSERT_EQ(ppf.frames.size(), 5u);
  const auto& f = ppf.frames;

  EXPECT_FALSE(f[0].frame_info.layer_info.have_crop);
  EXPECT_EQ(f[0].frame_info.duration, 100u);
  EXPECT_EQ(f[0].frame_info.layer_info.blend_info.blendmode, JXL_BLEND_REPLACE);
  EXPECT_EQ(f[0].frame_info.layer_info.save_as_reference, 1u);
  EXPECT_EQ(PixelBytes(f[0].color), Fill(4, 4, kRed));

  ExpectLayer(f[1], 1, 1, 2, 2);
  EXPECT_EQ(f[1].frame_info.duration, 250u);
  EXPECT_EQ(f[1].frame_info.layer_info.blend_info.blendmode, JXL_BLEND_BLEND);
  EXPECT_EQ(f[1].frame_info.layer_info.blend_info.source, 1u);
  EXPECT_EQ(f[1].frame_info.layer_info.save_as_reference, 1u);

  // The green square's area is cleared by a transparent frame before the blue one.
  ExpectLayer(f[2], 1, 1, 2, 2);
  EXPECT_EQ(f[2].frame_info.duration, 0u);
  EXPECT_EQ(f[2].frame_info.layer_info.blend_info.blendmode, JXL_BLEND_REPLACE);
  EXPECT_EQ(f[2].frame_info.layer_info.save_as_reference, 1u);
  // Transparent black for 2 x 2 pixels of 4 bytes each.
  EXPECT_EQ(PixelBytes(f[2].color), Bytes(16, 0));

  ExpectLayer(f[3], 2, 2, 2, 2);
  EXPECT_EQ(f[3].frame_info.duration, 333u);  // 1/3 s, rounded down
  EXPECT_EQ(f[3].frame_info.layer_info.blend_info.blendmode, JXL_BLEND_REPLACE);
  EXPECT_EQ(f[3].frame_info.layer_info.save_as_reference, 0u);  // disposed to previous

  ExpectLayer(f[4], 0, 3, 1, 1);
  EXPECT_EQ(f[4].frame_info.duration, 50u);  // delay 5/0 counts as 5/100
  EXPECT_EQ(f[4].frame_info.layer_info.blend_info.blendmode, JXL_BLEND_BLEND);
  EXPECT_TRUE(f[4].frame_info.is_last);
  EXPECT_FALSE(f[3].frame_info.is_last);
}

// The displayed pictures must be the ones an independent APNG decoder (ffmpeg) composes.
TEST(ApngAnimationTest, EncodedAnimationShowsWhatFfmpegShows) {
  test::TempDir dir;
  const std::string path = dir.Path("anim.png");
  test::WriteFileOrDie(path, FourFrameAnimation());
  // Passthrough timing keeps ffmpeg from repeating or dropping frames to reach a constant rate,
  // since the delays differ; the raw output is then just the composed canvases one after the
  // other.
  const std::optional<Bytes> reference = test::RunCommand(
      "ffmpeg -v error -f apng -i '" + path +
      "' -fps_mode passthrough -f rawvideo -pix_fmt rgba -");
  ASSERT_TRUE(reference.has_value()) << "ffmpeg failed";
  // Four canvases of 4 x 4 pixels with 4 bytes each, 256 bytes in total. The check has to come
  // before the pointer arithmetic below, which relies on that size.
  ASSERT_EQ(reference->size(), 4u * 4 * 4 * 4);

  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(test::ReadFileOrDie(path), &ppf));
  // The frame settings alone do not show that they combine correctly, so the file goes through the
  // encoder and a decoder that returns fully composed canvases.
  const std::optional<Bytes> jxl = test::EncodeLossless(ppf);
  ASSERT_TRUE(jxl.has_value());
  const std::optional<test::DecodedAnimation> decoded = test::DecodeCoalesced(*jxl);
  ASSERT_TRUE(decoded.has_value());
  // The clearing frame has no duration of its own, so it is not shown by itself.
  ASSERT_EQ(decoded->frames.size(), 4u);
  for (size_t frame = 0; frame < 4; ++frame) {
    for (size_t i = 0; i < 16; ++i) {
      // Both sides are addressed by pixel, with four channels each: pixel 5 of frame 2 starts at
      // byte (2 * 16 + 5) * 4 = 148 of the reference.
      const uint8_t* want = reference->data() + (frame * 16 + i) * 4;
      const uint16_t* got = decoded->frames[frame].data() + i * 4;
      EXPECT_EQ(got[3], want[3]) << "frame " << frame << " pixel " << i;
      // The colour under a fully transparent pixel is invisible and may differ between decoders.
      // Visible colours may be off by 1, as the two blend with different rounding.
      if (want[3] != 0) {
        for (int c = 0; c < 3; ++c) {
          EXPECT_NEAR(got[c], want[c], 1) << "frame " << frame << " pixel " << i;
        }
      }
    }
  }
}

TEST(ApngAnimationTest, FirstFrameDisposedToBackgroundNeedsNoClearingFrame) {
  // Reference 1 starts empty, so clearing after a first frame changes nothing: two frames.
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(PngBuilder(4, 4, 8, kRgba)
                         .Actl(2)
                         .Fctl(4, 4, 0, 0, 1, 10, /*dispose=*/1, 0)
                         .Idat(Fill(4, 4, kRed), 16)
                         .Fctl(2, 2, 2, 0, 1, 10, 0, 0)
                         .Fdat(Fill(2, 2, kBlue), 8)
                         .Iend()
                         .bytes(),
                     &ppf));
  ASSERT_EQ(ppf.frames.size(), 2u);
  // Saving as 0 leaves reference 1 in its initial empty state, which is just what the disposal
  // asks for.
  EXPECT_EQ(ppf.frames[0].frame_info.layer_info.save_as_reference, 0u);
  ExpectLayer(ppf.frames[1], 2, 0, 2, 2);
}

// The second frame's 3 x 3 area must be cleared, and the third frame lies wholly inside it. One
// frame can do both: the clear area with the new pixel set in it, so three frames come out and not
// four.
TEST(ApngAnimationTest, FrameInsideAClearedOneIsEmbedded) {
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(PngBuilder(4, 4, 8, kRgba)
                         .Actl(3)
                         .Fctl(4, 4, 0, 0, 1, 10, 0, 0)
                         .Idat(Fill(4, 4, kRed), 16)
                         .Fctl(3, 3, 0, 0, 1, 10, /*dispose=*/1, 0)
                         .Fdat(Fill(3, 3, kGreen), 12)
                         .Fctl(1, 1, 1, 1, 1, 10, 0, 1)
                         .Fdat(Fill(1, 1, kBlue), 4)
                         .Iend()
                         .bytes(),
                     &ppf));
  ASSERT_EQ(ppf.frames.size(), 3u);
  const PackedFrame& last = ppf.frames[2];
  ExpectLayer(last, 0, 0, 3, 3);
  // The single pixel was to be blended, but over a cleared area blending gives the pixel itself,
  // so replacing the whole rectangle shows the same picture.
  EXPECT_EQ(last.frame_info.layer_info.blend_info.blendmode, JXL_BLEND_REPLACE);
  Bytes expected(3 * 3 * 4, 0);
  // Pixel (1, 1) of a 3-pixel-wide rectangle is number 1 * 3 + 1 = 4, so it starts at byte 16.
  memcpy(&expected[(1 * 3 + 1) * 4], kBlue.data(), 4);
  EXPECT_EQ(PixelBytes(last.color), expected);
}

// A default image that no fcTL precedes is not part of the animation: players never show it.
TEST(ApngAnimationTest, HiddenDefaultImageIsDecodedButNoFrame) {
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(PngBuilder(4, 4, 8, kRgba)
                         .Actl(2, /*num_plays=*/3)
                         .Idat(Fill(4, 4, kRed), 16)
                         .Fctl(4, 4, 0, 0, 1, 4, 0, 0)
                         .Fdat(Fill(4, 4, kBlue), 16)
                         .Fctl(2, 2, 1, 1, 1, 2, 0, 1)
                         .Fdat(Fill(2, 2, kGreen), 8)
                         .Iend()
                         .bytes(),
                     &ppf));
  EXPECT_TRUE(ppf.info.have_animation);
  EXPECT_EQ(ppf.info.animation.num_loops, 3u);
  ASSERT_EQ(ppf.frames.size(), 2u);
  // The first frame is the blue one from fdAT; a red one here would mean that the default image
  // had been counted as a frame.
  EXPECT_EQ(PixelBytes(ppf.frames[0].color), Fill(4, 4, kBlue));
  EXPECT_EQ(ppf.frames[0].frame_info.duration, 250u);
  EXPECT_FALSE(ppf.frames[0].frame_info.layer_info.have_crop);
  ExpectLayer(ppf.frames[1], 1, 1, 2, 2);
  EXPECT_EQ(ppf.frames[1].frame_info.duration, 500u);
  EXPECT_TRUE(ppf.frames[1].frame_info.is_last);

  // Its data must still be valid: here the rows' filter type does not exist.
  Bytes bad_rows;
  for (int y = 0; y < 4; ++y) {
    // PNG defines the filter types 0 to 4. The stream itself is well compressed, so the unknown
    // filter is what makes decoding fail.
    bad_rows.push_back(9);
    const Bytes row = Fill(4, 1, kRed);
    bad_rows.insert(bad_rows.end(), row.begin(), row.end());
  }
  uLongf size = compressBound(bad_rows.size());
  Bytes bad_idat(size);
  ASSERT_EQ(compress(bad_idat.data(), &size, bad_rows.data(), bad_rows.size()), Z_OK);
  bad_idat.resize(size);
  Bytes broken = PngBuilder(4, 4, 8, kRgba)
                     .Actl(1)
                     .Chunk("IDAT", bad_idat)
                     .Fctl(4, 4, 0, 0, 1, 4, 0, 0)
                     .Fdat(Fill(4, 4, kBlue), 16)
                     .Iend()
                     .bytes();
  PackedPixelFile failed;
  // The broken image would not have been shown, and the animation frame after it is valid, yet the
  // file as a whole has to fail.
  EXPECT_FALSE(Decode(broken, &failed));
}

TEST(ApngAnimationTest, DefaultImageWithoutAnyAnimationFrameStaysTheImage) {
  // Nothing else to show, so the animation is the default image alone.
  PackedPixelFile ppf;
  ASSERT_TRUE(
      Decode(PngBuilder(4, 4, 8, kRgba).Actl(1).Idat(Fill(4, 4, kRed), 16).Iend().bytes(), &ppf));
  ASSERT_EQ(ppf.frames.size(), 1u);
  EXPECT_EQ(PixelBytes(ppf.frames[0].color), Fill(4, 4, kRed));
}

TEST(ApngAnimationTest, PlayCountBecomesTheLoopCount) {
  // Zero plays means endless looping in APNG and in the loop count alike, so the number is passed
  // on unchanged, up to 2^31 - 1, the largest integer that PNG allows.
  for (uint32_t plays : {0u, 1u, 3u, 0x7FFFFFFFu}) {
    PackedPixelFile ppf;
    ASSERT_TRUE(Decode(PngBuilder(4, 4, 8, kRgba)
                           .Actl(1, plays)
                           .Fctl(4, 4, 0, 0, 1, 10, 0, 0)
                           .Idat(Fill(4, 4, kRed), 16)
                           .Iend()
                           .bytes(),
                       &ppf));
    EXPECT_EQ(ppf.info.animation.num_loops, plays);
    EXPECT_EQ(ppf.frames.size(), 1u);
  }
  // An acTL too short to hold a play count keeps looping forever rather than read past it.
  Bytes short_actl = Be32(1);
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(PngBuilder(4, 4, 8, kRgba)
                         .Chunk("acTL", short_actl)
                         .Fctl(4, 4, 0, 0, 1, 10, 0, 0)
                         .Idat(Fill(4, 4, kRed), 16)
                         .Iend()
                         .bytes(),
                     &ppf));
  EXPECT_TRUE(ppf.info.have_animation);
  EXPECT_EQ(ppf.info.animation.num_loops, 0u);
}

TEST(ApngAnimationTest, MissingIendDropsTheFrameBeingFed) {
  Bytes file = PngBuilder(4, 4, 8, kRgba)
                   .Actl(2)
                   .Fctl(4, 4, 0, 0, 1, 10, 0, 0)
                   .Idat(Fill(4, 4, kRed), 16)
                   .Fctl(2, 2, 0, 0, 1, 10, 0, 0)
                   .Fdat(Fill(2, 2, kBlue), 8)
                   .bytes();
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(file, &ppf));
  // The first frame was closed by the second fcTL, so it survives. The second is still open when
  // the file ends and is dropped, although its data are there.
  EXPECT_EQ(ppf.frames.size(), 1u);

  PackedPixelFile still;
  // A still image is closed by IEND alone. Without it no frame is complete, and an empty result
  // counts as failure.
  EXPECT_FALSE(Decode(PngBuilder(2, 2, 8, kRgb).Idat(kRgbPixels, 6).bytes(), &still));
}

TEST(ApngReaderTest, RowsMissingFromTheDataAreBlack) {
  PackedPixelFile ppf;
  // The stream holds 6 of the 12 bytes, one full row. The missing row must be zeros and not
  // whatever the buffer held before.
  ASSERT_TRUE(Decode(PngBuilder(2, 2, 8, kRgb).Idat(Bytes(6, 1), 6).Iend().bytes(), &ppf));
  Bytes expected(12, 0);
  std::fill(expected.begin(), expected.begin() + 6, 1);
  EXPECT_EQ(PixelBytes(ppf.frames[0].color), expected);
}

// Each frame below carries one row of data yet needs its full 4 MiB: together they cannot need
// more than the deflate ratio allows for the whole file, however few bytes each frame takes.
TEST(ApngReaderTest, FramesWithHardlyAnyDataCannotOutgrowTheFile) {
  constexpr uint32_t kSide = 1024;
  const auto animation = [&](uint32_t num_frames) {
    PngBuilder png(kSide, kSide, 8, kRgba);
    // An ancillary chunk of padding, so the complete first frame fits the ratio with room to spare.
    png.Chunk("ruBb", Bytes(32 * 1024, 0)).Actl(num_frames + 1);
    png.Fctl(kSide, kSide, 0, 0, 1, 10, 0, 0).Idat(Fill(kSide, kSide, kRed), kSide * 4);
    const Bytes one_row = Fill(kSide, 1, kBlue);
    for (uint32_t i = 0; i < num_frames; ++i) {
      png.Fctl(kSide, kSide, 0, 0, 1, 10, 0, 0).Fdat(one_row, kSide * 4);
    }
    return png.Iend().bytes();
  };
  PackedPixelFile few;
  // Three frames need 12 MiB and fit.
  ASSERT_TRUE(Decode(animation(2), &few));
  EXPECT_EQ(few.frames.size(), 3u);
  PackedPixelFile many;
  // 33 frames need 132 MiB, while the extra frames add very little to the file, so the total
  // passes the limit although no single frame does.
  EXPECT_FALSE(Decode(animation(32), &many));
}

// --- malformed input -----------------------------------------------------------------------------

Bytes Fctl26(uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint8_t dispose = 0,
             uint8_t blend = 0) {
  Bytes d = Be32(0);
  AppendBE32(&d, w);
  AppendBE32(&d, h);
  AppendBE32(&d, x);
  AppendBE32(&d, y);
  d.insert(d.end(), {0, 1, 0, 10, dispose, blend});
  return d;
}

// Cuts bytes off the end; remove must not exceed the file's size, or the subtraction wraps.
Bytes Truncate(Bytes file, size_t remove) {
  file.resize(file.size() - remove);
  return file;
}

// The second frame's data are sized data_width x data_height; give them the fcTL's own size so
// that only the fcTL can make the file fail.
Bytes AnimationWithSecondFctl(const Bytes& fctl, uint32_t data_width = 1,
                              uint32_t data_height = 1) {
  return PngBuilder(4, 4, 8, kRgba)
      .Actl(2)
      .Fctl(4, 4, 0, 0, 1, 10, 0, 0)
      .Idat(Fill(4, 4, kRed), 16)
      .Chunk("fcTL", fctl)
      .Fdat(Fill(data_width, data_height, kBlue), data_width * 4)
      .Iend()
      .bytes();
}

// The name becomes part of the test's name, so it has to be unique in the table and consist of
// letters, digits and underscores.
struct MalformedCase {
  const char* name;
  Bytes file;
};

// One broken property per entry, starting where possible from a file that decodes, so that a
// failure points at the rule that the name states.
std::vector<MalformedCase> MalformedCases() {
  const Bytes good = PngBuilder(2, 2, 8, kRgb).Idat(kRgbPixels, 6).Iend().bytes();
  Bytes bad_signature = good;
  bad_signature[1] = 'Q';
  Bytes bad_type = good;
  // The signature takes 8 bytes and the IHDR chunk 25, so IDAT starts at byte 33; its type follows
  // the 4 length bytes, which puts the second letter at 33 + 5.
  bad_type[33 + 5] = '4';  // the IDAT type becomes "I4AT"
  Bytes huge_length = good;
  huge_length[33] = 0x40;  // IDAT length 2^30 + its own
  // Both sides are at the accepted maximum, so the size relative to the file has to be what fails:
  // 8 bytes per pixel make 8 * 10^12 bytes from a few bytes of data.
  const Bytes huge =
      PngBuilder(1000000, 1000000, 16, kRgba).Idat({1, 2, 3, 4, 5, 6, 7, 8}, 8).Iend().bytes();
  return {
      {"empty", {}},
      {"signature_only", Bytes(good.begin(), good.begin() + 8)},
      {"bad_signature", bad_signature},
      {"ihdr_length_12", [] {
         Bytes b = PngBuilder(2, 2, 8, kRgb).bytes();
         // Byte 11 is the lowest byte of the IHDR length, which has to be 13.
         b[11] = 12;
         return b;
       }()},
      {"width_above_a_million", PngBuilder(1000001, 1, 8, kGrey).Idat({0}, 1).Iend().bytes()},
      {"huge_image_in_a_small_file", huge},
      {"bad_bit_depth", PngBuilder(2, 2, 7, kRgb).Idat(kRgbPixels, 6).Iend().bytes()},
      {"three_bytes_after_ihdr", [&] {
         Bytes b(good.begin(), good.begin() + 33);
         // Three bytes are too few even for the length field of another chunk.
         b.insert(b.end(), {0, 0, 0});
         return b;
       }()},
      {"chunk_longer_than_the_file", Truncate(good, 13)},
      {"chunk_length_above_2_30", huge_length},
      {"chunk_type_not_letters", bad_type},
      // libpng's own errors, raised while it is being fed.
      {"palette_without_plte", PngBuilder(2, 1, 8, kPalette).Idat({0, 0}, 2).Iend().bytes()},
      {"second_ihdr",
       PngBuilder(2, 2, 8, kRgb).Chunk("IHDR", Bytes(13, 1)).Idat(kRgbPixels, 6).Iend().bytes()},
      {"data_after_iend", [&] {
         Bytes b = good;
         b.push_back(0);
         return b;
       }()},
      {"iend_without_image_data", PngBuilder(2, 2, 8, kRgb).Iend().bytes()},
      {"two_gama", WithChunks({{"gAMA", Be32(45455)}, {"gAMA", Be32(45455)}})},
      {"two_srgb", WithChunks({{"sRGB", {0}}, {"sRGB", {0}}})},
      {"two_chrm", WithChunks({{"cHRM", Bytes(32, 1)}, {"cHRM", Bytes(32, 1)}})},
      {"two_cicp", WithChunks({{"cICP", {1, 13, 0, 1}}, {"cICP", {1, 13, 0, 1}}})},
      {"two_iccp", WithChunks({{"iCCP", IccpChunk(MinimalIccProfile("RGB "))},
                               {"iCCP", IccpChunk(MinimalIccProfile("RGB "))}})},
      {"gama_length_3", WithChunks({{"gAMA", {0, 0, 1}}})},
      {"srgb_intent_4", WithChunks({{"sRGB", {4}}})},
      {"cicp_limited_range", WithChunks({{"cICP", {1, 13, 0, 0}}})},
      {"cicp_matrix_1", WithChunks({{"cICP", {1, 13, 1, 1}}})},
      {"cicp_unknown_primaries", WithChunks({{"cICP", {3, 13, 0, 1}}})},
      {"cicp_unknown_transfer", WithChunks({{"cICP", {1, 3, 0, 1}}})},
      {"cicp_length_3", WithChunks({{"cICP", {1, 13, 0}}})},
      {"clli_length_7", WithChunks({{"cLLi", Bytes(7, 0)}})},
      {"iccp_for_grey_profile_in_rgb",
       WithChunks({{"iCCP", IccpChunk(MinimalIccProfile("GRAY"))}})},
      {"partial_first_fctl", PngBuilder(4, 4, 8, kRgba)
                                 .Actl(1)
                                 .Fctl(2, 2, 0, 0, 1, 10, 0, 0)
                                 .Idat(Fill(4, 4, kRed), 16)
                                 .Iend()
                                 .bytes()},
      {"two_fctl_before_data", PngBuilder(4, 4, 8, kRgba)
                                   .Actl(1)
                                   .Fctl(4, 4, 0, 0, 1, 10, 0, 0)
                                   .Fctl(4, 4, 0, 0, 1, 10, 0, 0)
                                   .Idat(Fill(4, 4, kRed), 16)
                                   .Iend()
                                   .bytes()},
      {"fctl_after_data_without_actl", PngBuilder(4, 4, 8, kRgba)
                                           .Idat(Fill(4, 4, kRed), 16)
                                           .Fctl(1, 1, 0, 0, 1, 10, 0, 0)
                                           .Fdat(Fill(1, 1, kBlue), 4)
                                           .Iend()
                                           .bytes()},
      {"fdat_without_actl", PngBuilder(4, 4, 8, kRgba)
                                .Idat(Fill(4, 4, kRed), 16)
                                .Fdat(Fill(4, 4, kRed), 16)
                                .Iend()
                                .bytes()},
      {"fdat_before_image_data",
       PngBuilder(4, 4, 8, kRgba).Actl(1).Fdat(Fill(4, 4, kRed), 16).Iend().bytes()},
      {"idat_after_a_finished_frame", PngBuilder(4, 4, 8, kRgba)
                                          .Actl(2)
                                          .Idat(Fill(4, 4, kRed), 16)
                                          .Fctl(1, 1, 0, 0, 1, 10, 0, 0)
                                          .Idat(Fill(1, 1, kBlue), 4)
                                          .Iend()
                                          .bytes()},
      {"fctl_without_frame_data", PngBuilder(4, 4, 8, kRgba)
                                      .Actl(2)
                                      .Idat(Fill(4, 4, kRed), 16)
                                      .Fctl(1, 1, 0, 0, 1, 10, 0, 0)
                                      .Iend()
                                      .bytes()},
      {"fctl_length_25", AnimationWithSecondFctl(Bytes(25, 0))},
      {"fctl_dispose_3", AnimationWithSecondFctl(Fctl26(1, 1, 0, 0, 3, 0))},
      {"fctl_blend_2", AnimationWithSecondFctl(Fctl26(1, 1, 0, 0, 0, 2))},
      {"fctl_zero_width", AnimationWithSecondFctl(Fctl26(0, 1, 0, 0))},
      {"fctl_beyond_the_canvas", AnimationWithSecondFctl(Fctl26(2, 2, 3, 0), 2, 2)},
      // 0xFFFFFFFF + 2 wraps to 1 in 32 bits; the frame itself is small and complete.
      {"fctl_offset_sum_wraps", AnimationWithSecondFctl(Fctl26(2, 1, 0xFFFFFFFFu, 0), 2, 1)},
      {"fctl_y_offset_sum_wraps", AnimationWithSecondFctl(Fctl26(1, 2, 0, 0xFFFFFFFFu), 1, 2)},
      {"fctl_height_sum_wraps", AnimationWithSecondFctl(Fctl26(1, 0xFFFFFFFFu, 0, 2))},
      {"fdat_shorter_than_its_number", PngBuilder(4, 4, 8, kRgba)
                                           .Actl(2)
                                           .Idat(Fill(4, 4, kRed), 16)
                                           .Fctl(1, 1, 0, 0, 1, 10, 0, 0)
                                           .Chunk("fdAT", {0, 0, 1})
                                           .Iend()
                                           .bytes()},
  };
}

// The fcTL cases above fail only because of their fcTL: the same file with a valid one decodes.
TEST(ApngReaderTest, SecondFrameWithAValidFctlDecodes) {
  // The frame of 2 x 1 at (2, 3) touches the right and bottom edges of the 4 x 4 canvas, so it
  // also shows that the bounds check accepts an exact fit.
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(AnimationWithSecondFctl(Fctl26(2, 1, 2, 3), 2, 1), &ppf));
  EXPECT_EQ(ppf.frames.size(), 2u);
}

class ApngMalformedTest : public testing::TestWithParam<MalformedCase> {};

// Passing means that Decode returned a failure status; a crash or an accepted file fails the test.
TEST_P(ApngMalformedTest, FailsCleanly) {
  PackedPixelFile ppf;
  EXPECT_FALSE(Decode(GetParam().file, &ppf));
}

// The table is built once, when the tests are registered, and the lambda replaces the default
// numbering by the entry's name.
INSTANTIATE_TEST_SUITE_P(Table, ApngMalformedTest, testing::ValuesIn(MalformedCases()),
                         [](const testing::TestParamInfo<MalformedCase>& info) {
                           return info.param.name;
                         });

TEST(ApngReaderTest, SizeLimitsApplyAtTheFirstImageData) {
  SizeConstraints limits;
  // The image has 2 * 2 = 4 pixels, one more than allowed, and decodes without limits elsewhere in
  // these tests, so the limit alone makes it fail.
  limits.max_pixels = 3;
  PackedPixelFile ppf;
  EXPECT_FALSE(DecodeImageAPNG(AsSpan(PngBuilder(2, 2, 8, kRgb).Idat(kRgbPixels, 6).Iend().bytes()),
                               ColorHints(), &ppf, &limits));
}

}  // namespace
}  // namespace extras
}  // namespace jxl
