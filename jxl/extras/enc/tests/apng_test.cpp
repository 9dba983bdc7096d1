// PNG and APNG output: chunk layout, colour chunks, sample conversion, delays, failures.
#include "jxl/extras/enc/apng.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "jxl/extras/enc/apng_delay.h"
#include "jxl/extras/enc/png_text_chunks.h"
#include "jxl/extras/enc/tests/test_image.h"

namespace jxl::extras {
namespace {

using testing::ImageShape;
using testing::MakeFile;

// One PNG chunk without its length and CRC, which Chunks consumes while checking.
struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// PNG stores integers high byte first. The upper bytes are widened to unsigned before shifting,
// since a promoted int would overflow for a top byte of 128 or more.
uint32_t BE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Splits a PNG into its chunks, checking signature, lengths and CRCs on the way.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& png) {
  static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<Chunk> chunks;
  EXPECT_GE(png.size(), 8u);
  // A file that is too short or has another signature yields an empty list. The size is tested
  // again because EXPECT_GE records a failure without leaving the function.
  if (png.size() < 8 || memcmp(png.data(), kSignature, 8) != 0) return chunks;
  size_t pos = 8;
  // Each chunk spends 12 bytes beside its data: length, type and CRC at 4 each. The loop condition
  // keeps the subtraction in the length check from wrapping below zero.
  while (pos + 12 <= png.size()) {
    const uint32_t length = BE32(&png[pos]);
    if (length > png.size() - pos - 12) break;
    Chunk chunk{std::string(png.begin() + pos + 4, png.begin() + pos + 8),
                std::vector<uint8_t>(png.begin() + pos + 8, png.begin() + pos + 8 + length)};
    // The CRC covers type and data but not the length field, hence length + 4 bytes from offset 4.
    const uLong crc = crc32(0, &png[pos + 4], length + 4);
    EXPECT_EQ(crc, BE32(&png[pos + 8 + length])) << chunk.type;
    chunks.push_back(std::move(chunk));
    pos += 12 + length;
  }
  // Also fails when the loop left early on a chunk longer than the rest of the file.
  EXPECT_EQ(pos, png.size()) << "trailing bytes";
  return chunks;
}

std::string Types(const std::vector<Chunk>& chunks) {
  std::string types;
  for (const Chunk& c : chunks) types += (types.empty() ? "" : " ") + c.type;
  return types;
}

// Gives the first chunk of that type, or null. The pointer refers into the vector, so the vector
// has to outlive it.
const Chunk* Find(const std::vector<Chunk>& chunks, const std::string& type) {
  for (const Chunk& c : chunks) {
    if (c.type == type) return &c;
  }
  return nullptr;
}

// The decompressed image data (filter bytes included) of all IDAT chunks.
std::vector<uint8_t> Inflate(const std::vector<Chunk>& chunks) {
  // IDAT chunks form one zlib stream, so their data is joined before inflating; fdAT chunks of
  // later frames are left out.
  std::vector<uint8_t> compressed;
  for (const Chunk& c : chunks) {
    if (c.type == "IDAT") compressed.insert(compressed.end(), c.data.begin(), c.data.end());
  }
  // The buffer of 1 MiB caps what a test image may inflate to; uncompress reads the capacity from
  // size and returns the real length there.
  std::vector<uint8_t> out(1 << 20);
  uLongf size = out.size();
  EXPECT_EQ(uncompress(out.data(), &size, compressed.data(), compressed.size()), Z_OK);
  out.resize(size);
  return out;
}

// For inputs that must give exactly one file. When none came out it returns an empty vector, so
// the caller's own checks still run.
std::vector<uint8_t> EncodeOne(const PackedPixelFile& ppf) {
  EncodedImage encoded;
  EXPECT_TRUE(GetAPNGEncoder()->Encode(ppf, &encoded, nullptr));
  EXPECT_EQ(encoded.bitstreams.size(), 1u);
  return encoded.bitstreams.empty() ? std::vector<uint8_t>() : encoded.bitstreams[0];
}

// The first image is stored as plain IDAT and later ones as fdAT, each after its own fcTL. fcTL
// and fdAT share one counter and IDAT has none, which gives 0 for the first fcTL and then 1, 2, 3,
// 4 for the two remaining pairs.
TEST(JxlEncApng, ThreeFrameAnimationChunkSequence) {
  PackedPixelFile ppf = MakeFile({.frames = 3});
  ppf.info.have_animation = JXL_TRUE;
  ppf.info.animation.tps_numerator = 1000;
  ppf.info.animation.tps_denominator = 1;
  ppf.info.animation.num_loops = 5;
  for (auto& frame : ppf.frames) frame.frame_info.duration = 40;
  const std::vector<Chunk> chunks = Chunks(EncodeOne(ppf));
  EXPECT_EQ(Types(chunks), "IHDR sRGB gAMA cHRM acTL fcTL IDAT fcTL fdAT fcTL fdAT IEND");
  const Chunk* actl = Find(chunks, "acTL");
  ASSERT_NE(actl, nullptr);
  EXPECT_EQ(BE32(&actl->data[0]), 3u);
  EXPECT_EQ(BE32(&actl->data[4]), 5u);
  std::vector<uint32_t> sequence;
  for (const Chunk& c : chunks) {
    if (c.type == "fcTL") {
      // The layout is fixed: sequence number, width and height at 4 bytes each from offset 0, x
      // and y offsets from 12, the delay as two 16-bit values from 20, then the dispose and blend
      // bytes.
      ASSERT_EQ(c.data.size(), 26u);
      sequence.push_back(BE32(&c.data[0]));
      EXPECT_EQ(BE32(&c.data[4]), 3u);
      EXPECT_EQ(BE32(&c.data[8]), 2u);
      EXPECT_EQ((c.data[20] << 8) | c.data[21], 40);
      EXPECT_EQ((c.data[22] << 8) | c.data[23], 1000);
      // Dispose to background, and the frame replaces what is under it instead of blending.
      EXPECT_EQ(c.data[24], 1);
      EXPECT_EQ(c.data[25], 0);
    } else if (c.type == "fdAT") {
      sequence.push_back(BE32(&c.data[0]));
    }
  }
  EXPECT_EQ(sequence, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

// Without have_animation each frame becomes a still PNG with no acTL or fcTL, and the XMP text is
// repeated in every file.
TEST(JxlEncApng, FramesWithoutAnimationAreSeparateFiles) {
  PackedPixelFile ppf = MakeFile({.frames = 3});
  ppf.metadata.xmp = testing::Bytes("<x/>");
  EncodedImage encoded;
  ASSERT_TRUE(GetAPNGEncoder()->Encode(ppf, &encoded, nullptr));
  ASSERT_EQ(encoded.bitstreams.size(), 3u);
  for (const auto& png : encoded.bitstreams) {
    EXPECT_EQ(Types(Chunks(png)), "IHDR sRGB gAMA cHRM zTXt IDAT IEND");
  }
}

JxlColorEncoding Encoding(JxlColorSpace color_space, JxlWhitePoint white_point,
                          JxlPrimaries primaries, JxlTransferFunction transfer_function,
                          double gamma = 0) {
  JxlColorEncoding c = {};
  c.color_space = color_space;
  c.white_point = white_point;
  c.primaries = primaries;
  c.transfer_function = transfer_function;
  c.gamma = gamma;
  return c;
}

constexpr JxlColorSpace kRgb = JXL_COLOR_SPACE_RGB;
constexpr JxlColorSpace kGrey = JXL_COLOR_SPACE_GRAY;
constexpr JxlWhitePoint kD65 = JXL_WHITE_POINT_D65;

// In these rows sRGB gets the sRGB chunk with gAMA and cHRM. The other encodings get cICP, except
// where the ICC profile is primary, the transfer function is a plain gamma or the white point is
// custom. PQ, HLG and DCI have no gAMA, as no single exponent is written for them.
TEST(JxlEncApng, ColourChunksTable) {
  const struct {
    const char* name;
    JxlColorEncoding encoding;
    bool icc_primary;
    const char* cicp;  // expected data bytes, or null for no chunk
    bool srgb;
    // The chunk stores the exponent times 100000: 0.5 gives 50000 and 1/2.2, used for sRGB, gives
    // 45455. A signed 64-bit field leaves room for the -1 marker.
    int64_t gama;  // expected fixed-point gAMA, -1 for none
    bool chrm;
  } kCases[] = {
      {"sRGB", Encoding(kRgb, kD65, JXL_PRIMARIES_SRGB, JXL_TRANSFER_FUNCTION_SRGB), false,
       nullptr, true, 45455, true},
      {"grey sRGB", Encoding(kGrey, kD65, JXL_PRIMARIES_SRGB, JXL_TRANSFER_FUNCTION_SRGB), false,
       nullptr, true, 45455, true},
      {"linear", Encoding(kRgb, kD65, JXL_PRIMARIES_SRGB, JXL_TRANSFER_FUNCTION_LINEAR), false,
       "\x01\x08\x00\x01", false, 100000, true},
      {"P3 D65 PQ", Encoding(kRgb, kD65, JXL_PRIMARIES_P3, JXL_TRANSFER_FUNCTION_PQ), false,
       "\x0c\x10\x00\x01", false, -1, true},
      {"P3 DCI", Encoding(kRgb, JXL_WHITE_POINT_DCI, JXL_PRIMARIES_P3, JXL_TRANSFER_FUNCTION_DCI),
       false, "\x0b\x11\x00\x01", false, -1, true},
      {"2100 HLG", Encoding(kRgb, kD65, JXL_PRIMARIES_2100, JXL_TRANSFER_FUNCTION_HLG), false,
       "\x09\x12\x00\x01", false, -1, true},
      {"ICC primary", Encoding(kRgb, kD65, JXL_PRIMARIES_SRGB, JXL_TRANSFER_FUNCTION_LINEAR), true,
       nullptr, false, 100000, true},
      {"gamma", Encoding(kRgb, kD65, JXL_PRIMARIES_SRGB, JXL_TRANSFER_FUNCTION_GAMMA, 0.5), false,
       nullptr, false, 50000, true},
      {"custom white point",
       Encoding(kRgb, JXL_WHITE_POINT_CUSTOM, JXL_PRIMARIES_SRGB, JXL_TRANSFER_FUNCTION_LINEAR),
       false, nullptr, false, 100000, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const bool grey = c.encoding.color_space == JXL_COLOR_SPACE_GRAY;
    PackedPixelFile ppf = MakeFile({.color_channels = grey ? 1u : 3u});
    ppf.color_encoding = c.encoding;
    // The custom white point row carries the coordinates of D65, so its missing cICP is due to the
    // enum value and not to the numbers.
    ppf.color_encoding.white_point_xy[0] = 0.3127;
    ppf.color_encoding.white_point_xy[1] = 0.329;
    const double xy[6] = {0.64, 0.33, 0.3, 0.6, 0.15, 0.06};
    memcpy(ppf.color_encoding.primaries_red_xy, xy, sizeof(double) * 2);
    memcpy(ppf.color_encoding.primaries_green_xy, xy + 2, sizeof(double) * 2);
    memcpy(ppf.color_encoding.primaries_blue_xy, xy + 4, sizeof(double) * 2);
    if (c.icc_primary) ppf.primary_color_representation = ColorRepresentation::kIccIsPrimary;
    const std::vector<Chunk> chunks = Chunks(EncodeOne(ppf));
    const Chunk* cicp = Find(chunks, "cICP");
    if (c.cicp == nullptr) {
      EXPECT_EQ(cicp, nullptr);
    } else {
      ASSERT_NE(cicp, nullptr) << Types(chunks);
      // The expected strings contain a zero byte, so the length of 4 is given explicitly.
      EXPECT_EQ(cicp->data, std::vector<uint8_t>(c.cicp, c.cicp + 4));
    }
    EXPECT_EQ(Find(chunks, "sRGB") != nullptr, c.srgb) << Types(chunks);
    const Chunk* gama = Find(chunks, "gAMA");
    if (c.gama < 0) {
      EXPECT_EQ(gama, nullptr);
    } else {
      ASSERT_NE(gama, nullptr) << Types(chunks);
      EXPECT_EQ(BE32(gama->data.data()), c.gama);
    }
    EXPECT_EQ(Find(chunks, "cHRM") != nullptr, c.chrm) << Types(chunks);
    // Holds for the ICC primary row too, which sets the flag but adds no profile bytes.
    EXPECT_EQ(Find(chunks, "iCCP"), nullptr);
  }
}

// cLLI holds the peak in units of 0.0001 nits: 1000 gives 10000000. A target of 20000 exceeds the
// 10000 that PQ can express and is capped at 100000000, while exactly 10000 gets no chunk. The
// second value, the average level, is written as 0.
TEST(JxlEncApng, LightLevelOfPqImages) {
  for (float target : {1000.0f, 10000.0f, 20000.0f}) {
    SCOPED_TRACE(target);
    PackedPixelFile ppf = MakeFile({});
    ppf.color_encoding.primaries = JXL_PRIMARIES_2100;
    ppf.color_encoding.transfer_function = JXL_TRANSFER_FUNCTION_PQ;
    ppf.info.intensity_target = target;
    const std::vector<Chunk> chunks = Chunks(EncodeOne(ppf));
    const Chunk* clli = Find(chunks, "cLLI");
    if (target == 10000.0f) {
      EXPECT_EQ(clli, nullptr);
      continue;
    }
    ASSERT_NE(clli, nullptr) << Types(chunks);
    ASSERT_EQ(clli->data.size(), 8u);
    EXPECT_EQ(BE32(clli->data.data()), target == 1000.0f ? 10000000u : 100000000u);
    EXPECT_EQ(BE32(clli->data.data() + 4), 0u);
  }
}

// Each row follows one pixel into the PNG's raw bytes. Depths that fill neither 8 nor 16 bits are
// rescaled: 7 of 15 becomes 7 * 255 / 15 = 119. 16-bit output is high byte first whatever the
// input order. Floats are clamped to 0..1 and scaled by 65535 with rounding, so 0.5 becomes 32768,
// or 80 00, and 0.25 becomes 16384, or 40 00.
TEST(JxlEncApng, SampleConversion) {
  const struct {
    const char* name;
    ImageShape shape;
    std::vector<double> in;   // one pixel
    int bit_depth;
    std::vector<uint8_t> out;  // the pixel's bytes in the PNG
  } kCases[] = {
      {"8-bit copied", {.color_channels = 1}, {200}, 8, {200}},
      {"4-bit stretched", {.color_channels = 1, .bits = 4}, {15}, 8, {255}},
      {"4-bit middle", {.color_channels = 1, .bits = 4}, {7}, 8, {119}},
      {"12-bit stretched", {.color_channels = 1, .type = JXL_TYPE_UINT16, .bits = 12}, {4095}, 16,
       {0xFF, 0xFF}},
      {"16-bit little endian", {.color_channels = 1, .type = JXL_TYPE_UINT16,
                                .endianness = JXL_LITTLE_ENDIAN, .bits = 16},
       {0x1234}, 16, {0x12, 0x34}},
      {"16-bit big endian", {.color_channels = 1, .type = JXL_TYPE_UINT16, .bits = 16}, {0xABCD},
       16, {0xAB, 0xCD}},
      {"float clamped", {.color_channels = 3, .type = JXL_TYPE_FLOAT,
                         .endianness = JXL_LITTLE_ENDIAN, .bits = 32},
       {-0.5, 0.5, 2.0}, 16, {0, 0, 0x80, 0x00, 0xFF, 0xFF}},
      {"float big endian with alpha", {.color_channels = 1, .alpha = true, .type = JXL_TYPE_FLOAT,
                                       .bits = 32},
       {1.0, 0.25}, 16, {0xFF, 0xFF, 0x40, 0x00}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ImageShape shape = c.shape;
    shape.xsize = 1;
    shape.ysize = 1;
    PackedPixelFile ppf = MakeFile(shape);
    PackedImage& image = ppf.frames[0].color;
    for (size_t k = 0; k < c.in.size(); ++k) {
      testing::StoreSample(image.format, c.in[k],
                           static_cast<uint8_t*>(image.pixels()) + k * image.bytes_per_channel);
    }
    const std::vector<Chunk> chunks = Chunks(EncodeOne(ppf));
    ASSERT_FALSE(chunks.empty());
    // Byte 8 of IHDR is the bit depth, after width and height.
    EXPECT_EQ(chunks[0].data[8], c.bit_depth);
    std::vector<uint8_t> expected = {0};  // filter byte of the only row
    expected.insert(expected.end(), c.out.begin(), c.out.end());
    EXPECT_EQ(Inflate(chunks), expected);
  }
}

// There is one list per channel, with one file per frame in each. The Exif blob is set so that the
// missing text chunk shows extra-channel files going without metadata.
TEST(JxlEncApng, ExtraChannelsAreGreyImagesOfTheirOwn) {
  PackedPixelFile ppf = MakeFile({.frames = 2});
  testing::AddExtraChannel(&ppf, JXL_CHANNEL_DEPTH, 8, JXL_TYPE_UINT8);
  testing::AddExtraChannel(&ppf, JXL_CHANNEL_THERMAL, 8, JXL_TYPE_UINT8);
  ppf.metadata.exif = testing::Bytes("II*\0");
  EncodedImage encoded;
  ASSERT_TRUE(GetAPNGEncoder()->Encode(ppf, &encoded, nullptr));
  EXPECT_EQ(encoded.bitstreams.size(), 2u);
  ASSERT_EQ(encoded.extra_channel_bitstreams.size(), 2u);
  for (const auto& list : encoded.extra_channel_bitstreams) {
    ASSERT_EQ(list.size(), 2u);
    const std::vector<Chunk> chunks = Chunks(list[1]);
    EXPECT_EQ(Types(chunks), "IHDR IDAT IEND");  // no colour or metadata chunks
    EXPECT_EQ(chunks[0].data[9], 0);            // grey
  }
}

// The byte count is padded to 8 columns. Index 0 is a multiple of 36 too, so the hex body opens
// with a newline, and 37 bytes split into a line of 72 digits and one of 2.
TEST(JxlEncApng, MetadataTextChunk) {
  std::vector<std::string> strings;
  ASSERT_TRUE(BlobsWriterPNG::EncodeBase16("exif", {1, 2, 3}, &strings));
  ASSERT_EQ(strings.size(), 2u);
  EXPECT_EQ(strings[0], "Raw profile type exif");
  EXPECT_EQ(strings[1], "\nexif\n       3\n010203\n");
  strings.clear();
  // A newline before every 36 bytes.
  ASSERT_TRUE(BlobsWriterPNG::EncodeBase16("xmp", std::vector<uint8_t>(37, 0xAB), &strings));
  std::string line;
  for (int i = 0; i < 36; ++i) line += "ab";
  EXPECT_EQ(strings[1], "\nxmp\n      37\n" + line + "\nab\n");
}

// The first blob has 4 bytes, fewer than the 6-byte signature, and is written as it is. The second
// has exactly 6 and gains the prefix; the third already starts with it and is not given another.
TEST(JxlEncApng, ExifPrefixOnlyForBlobsLongEnoughToLackIt) {
  const struct {
    std::vector<uint8_t> exif;
    std::string expected_hex;
  } kCases[] = {
      {{'I', 'I', '*', 0}, "49492a00"},
      {{'I', 'I', '*', 0, 8, 0}, "457869660000" "49492a000800"},
      {{'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}, "4578696600004949"},
  };
  for (const auto& c : kCases) {
    PackedMetadata metadata;
    metadata.exif = c.exif;
    std::vector<std::string> strings;
    ASSERT_TRUE(BlobsWriterPNG::Encode(metadata, &strings));
    ASSERT_EQ(strings.size(), 2u);
    // The newlines on both sides pin the whole body line, so an extra or missing prefix cannot
    // pass as a partial match.
    EXPECT_NE(strings[1].find("\n" + c.expected_hex + "\n"), std::string::npos) << strings[1];
  }
}

// A delay is duration * tps_denominator / tps_numerator seconds: 1 * 3 / 100 = 3/100. What does
// not fit two 16-bit terms is reduced, as 70000/1000 to 70/1, or else replaced by the nearest
// fraction that fits, with 1/65535 and 65535/1 as the limits for a real delay.
TEST(JxlEncApng, DelayFractions) {
  const struct {
    uint32_t duration, tps_numerator, tps_denominator;
    uint16_t numerator, denominator;
  } kCases[] = {
      {40, 1000, 1, 40, 1000},         // fits: written as it is, not reduced
      {0, 1000, 1, 0, 1000},
      {1, 100, 3, 3, 100},
      {70000, 1000, 1, 70, 1},          // 70 s
      {1, 65536, 1, 1, 65535},          // the nearest fraction to 1/65536 with 16-bit terms
      {3, 131072, 1, 1, 43691},         // 3/131072 = 1/43690.67
      {1, 200000, 1, 1, 65535},         // shorter than 1/65535 s stays a delay
      {0, 200000, 1, 0, 1},
      {4000000000u, 1, 1, 65535, 1},    // longer than 65535 s is clamped
      {1000, 30000, 1001, 1001, 30},    // 1001000/30000 = 1001/30
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.duration << " " << c.tps_numerator << "/"
                                      << c.tps_denominator);
    ApngDelay delay;
    ASSERT_TRUE(ApngFrameDelay(c.duration, c.tps_numerator, c.tps_denominator, &delay));
    EXPECT_EQ(delay.numerator, c.numerator);
    EXPECT_EQ(delay.denominator, c.denominator);
  }
  ApngDelay delay;
  // Zero ticks per second would mean a division by zero, so the call has to report failure.
  EXPECT_FALSE(ApngFrameDelay(1, 0, 1, &delay));
}

TEST(JxlEncApng, DelayIsTheNearestFraction) {
  // Against a brute-force search over all denominators, for awkward tick rates.
  for (const auto& [n, d] : std::vector<std::pair<uint64_t, uint64_t>>{
           {314159265, 100000000}, {1, 3000017}, {123456789, 70001}, {99991, 65537}}) {
    ApngDelay delay;
    // The denominator d goes in as the tick rate's numerator: one tick at d/n ticks per second
    // lasts n/d seconds.
    ASSERT_TRUE(ApngFrameDelay(1, static_cast<uint32_t>(d), static_cast<uint32_t>(n), &delay));
    const double x = static_cast<double>(n) / d;
    // For a given denominator the rounded and clamped numerator is the nearest one, so 65535 tries
    // cover all candidate fractions.
    double best = 1e300;
    for (uint64_t q = 1; q <= 65535; ++q) {
      // A real delay never becomes 0, so numerators start at 1.
      const uint64_t p =
          std::clamp<uint64_t>(static_cast<uint64_t>(std::llround(x * q)), 1, 65535);
      best = std::min(best, std::abs(static_cast<double>(p) / q - x));
    }
    const double got = static_cast<double>(delay.numerator) / delay.denominator;
    // The margin absorbs rounding in the doubles. Comparing distances instead of terms also
    // accepts a different fraction that is equally near.
    EXPECT_LE(std::abs(got - x), best * (1 + 1e-9)) << n << "/" << d;
  }
}

TEST(JxlEncApng, LayersMustFitTheFirstFrame) {
  // fcTL offsets are always 0, so a layer (a frame decoded without coalescing) fits only when it
  // is no larger than the first frame, whose size is the canvas.
  for (const size_t layer_xsize : {2, 4}) {
    SCOPED_TRACE(layer_xsize);
    PackedPixelFile ppf = MakeFile({});
    ppf.info.have_animation = JXL_TRUE;
    ppf.info.animation.tps_numerator = 100;
    ppf.info.animation.tps_denominator = 1;
    PackedFrame layer(testing::MakeImage(layer_xsize, 2, {3, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, 0}));
    testing::FillPattern(&layer.color, 1, 8);
    layer.frame_info.layer_info.have_crop = JXL_TRUE;
    ppf.frames.push_back(std::move(layer));
    EncodedImage encoded;
    // The canvas is 3 wide, so a layer of 2 passes and one of 4 must make Encode fail.
    const bool fits = layer_xsize <= ppf.info.xsize;
    ASSERT_EQ(static_cast<bool>(GetAPNGEncoder()->Encode(ppf, &encoded, nullptr)), fits);
    if (!fits) continue;
    const std::vector<Chunk> chunks = Chunks(encoded.bitstreams[0]);
    EXPECT_EQ(Types(chunks), "IHDR sRGB gAMA cHRM acTL fcTL IDAT fcTL fdAT IEND");
    // Index 7 is the second fcTL in the sequence above; its width follows the 4-byte sequence
    // number.
    EXPECT_EQ(BE32(&chunks[7].data[4]), layer_xsize);  // the layer's fcTL width
  }
}

// The default width limit of libpng is 1000000, which this image passes by one pixel.
TEST(JxlEncApng, LibpngErrorsFailTheEncode) {
  // Wider than libpng lets a writer go by default: an error inside libpng, not an abort.
  PackedPixelFile wide = MakeFile({.xsize = 1000001, .ysize = 1, .color_channels = 1});
  EncodedImage encoded;
  EXPECT_FALSE(GetAPNGEncoder()->Encode(wide, &encoded, nullptr));
}

// Each row starts from the default file, which encodes, and changes it in one way, so the refusal
// can be put down to that change.
TEST(JxlEncApng, RefusesWhatItCannotWrite) {
  const struct {
    const char* name;
    void (*change)(PackedPixelFile*);
  } kCases[] = {
      {"12 bits in bytes", [](PackedPixelFile* p) { p->info.bits_per_sample = 12; }},
      {"extra channel listed but missing",
       [](PackedPixelFile* p) { p->extra_channels_info.emplace_back(); }},
      {"rotated", [](PackedPixelFile* p) { p->info.orientation = JXL_ORIENT_TRANSPOSE; }},
      {"animation without ticks",
       [](PackedPixelFile* p) {
         p->info.have_animation = JXL_TRUE;
         p->info.animation.tps_numerator = 0;
       }},
      {"half floats",
       [](PackedPixelFile* p) {
         p->frames[0].color = testing::MakeImage(3, 2, {3, JXL_TYPE_FLOAT16, JXL_BIG_ENDIAN, 0});
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PackedPixelFile ppf = MakeFile({});
    c.change(&ppf);
    EncodedImage encoded;
    EXPECT_FALSE(GetAPNGEncoder()->Encode(ppf, &encoded, nullptr));
  }
}

}  // namespace
}  // namespace jxl::extras
