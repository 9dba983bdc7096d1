/*
 * Decodes small PGX files built in memory and checks the resulting metadata, sample bytes and
 * failures. Each file is a text header joined to raw samples, so a test controls every byte the
 * reader sees. Valid files are compared byte for byte, and a table of broken ones must each return
 * a failed status. The last test also passes its image through a lossless encode and decode, to
 * show that the declared depth travels with the samples.
 */
#include "jxl/extras/dec/pgx.h"

#include <gtest/gtest.h>

#include <string>

#include "jxl/extras/dec/tests/jxl_roundtrip.h"
#include "jxl/extras/dec/tests/test_support.h"

namespace jxl {
namespace extras {
namespace {

using test::AsSpan;
using test::Bytes;
using test::HeaderThen;
using test::ToBytes;

Status Decode(const Bytes& file, PackedPixelFile* ppf) {
  return DecodeImagePGX(AsSpan(file), ColorHints(), ppf, nullptr);
}

TEST(PgxReaderTest, EightBitBigEndian) {
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(HeaderThen("PG ML + 8 2 2\n", {1, 2, 3, 4}), &ppf));
  EXPECT_EQ(ppf.info.xsize, 2u);
  EXPECT_EQ(ppf.info.ysize, 2u);
  EXPECT_EQ(ppf.info.num_color_channels, 1u);
  EXPECT_EQ(ppf.info.bits_per_sample, 8u);
  EXPECT_EQ(ppf.color_encoding.color_space, JXL_COLOR_SPACE_GRAY);
  ASSERT_EQ(ppf.frames.size(), 1u);
  const PackedImage& image = ppf.frames[0].color;
  EXPECT_EQ(image.format.num_channels, 1u);
  EXPECT_EQ(image.format.data_type, JXL_TYPE_UINT8);
  EXPECT_EQ(image.format.endianness, JXL_BIG_ENDIAN);
  const uint8_t* p = static_cast<const uint8_t*>(image.pixels());
  EXPECT_EQ(Bytes(p, p + 4), (Bytes{1, 2, 3, 4}));
}

TEST(PgxReaderTest, SixteenBitLittleEndianWithCrLfAndTrailingBytes) {
  PackedPixelFile ppf;
  const Bytes samples = {1, 0, 2, 0, 3, 0};
  // Three 16-bit samples need 6 bytes, so the two 99s are surplus and must not cause a failure.
  // Here the depth follows the sign directly, while other tests put one space between them.
  ASSERT_TRUE(Decode(HeaderThen("PG LM +16 3 1\r\n", {1, 0, 2, 0, 3, 0, 99, 99}), &ppf));
  EXPECT_EQ(ppf.info.bits_per_sample, 16u);
  const PackedImage& image = ppf.frames[0].color;
  EXPECT_EQ(image.format.data_type, JXL_TYPE_UINT16);
  EXPECT_EQ(image.format.endianness, JXL_LITTLE_ENDIAN);
  const uint8_t* p = static_cast<const uint8_t*>(image.pixels());
  EXPECT_EQ(Bytes(p, p + 6), samples);
}

TEST(PgxReaderTest, SeparatorsMayBeAnyOneBlank) {
  PackedPixelFile ppf;
  EXPECT_TRUE(Decode(HeaderThen("PG ML +8\t1\n1\n", {5}), &ppf));
  // A carriage return counts as a separator between two numbers, but at the end of the header it
  // needs a line feed after it, as the cr_without_lf case shows.
  EXPECT_TRUE(Decode(HeaderThen("PG ML +8\r1 1\n", {5}), &ppf));
}

struct MalformedCase {
  // Becomes the suffix of the test's name, so it must be unique within the table and use only
  // letters, digits and underscores.
  const char* name;
  Bytes file;
};

class PgxMalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(PgxMalformedTest, FailsCleanly) {
  PackedPixelFile ppf;
  EXPECT_FALSE(Decode(GetParam().file, &ppf));
}

// Some cases rest on arithmetic. Depth 9 needs two bytes per sample, so 2 x 1 pixels take 4 bytes
// and 3 are too few. The width 1073741825 is 2^30 + 1. A size of 2^32 by 2^32 at two bytes per
// sample gives 2^65 bytes, more than 64 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Table, PgxMalformedTest,
    testing::Values(
        MalformedCase{"empty", {}},
        MalformedCase{"wrong_magic", HeaderThen("PX ML + 8 1 1\n", {0})},
        MalformedCase{"bad_byte_order", HeaderThen("PG MM + 8 1 1\n", {0})},
        MalformedCase{"signed", HeaderThen("PG ML - 8 1 1\n", {0})},
        MalformedCase{"two_spaces_before_depth", HeaderThen("PG ML +  8 1 1\n", {0})},
        MalformedCase{"two_blanks_between_numbers", HeaderThen("PG ML + 8  1 1\n", {0})},
        MalformedCase{"depth_0", HeaderThen("PG ML + 0 1 1\n", {0})},
        MalformedCase{"depth_17", HeaderThen("PG ML + 17 1 1\n", {0, 0})},
        MalformedCase{"width_0", HeaderThen("PG ML + 8 0 1\n", {0})},
        MalformedCase{"cr_without_lf", HeaderThen("PG ML + 8 1 1\r", {0})},
        MalformedCase{"header_cut_short", ToBytes("PG ML + 8 1")},
        MalformedCase{"one_sample_short", HeaderThen("PG ML + 8 2 2\n", {1, 2, 3})},
        MalformedCase{"wide_sample_short", HeaderThen("PG ML + 9 2 1\n", {1, 2, 3})},
        MalformedCase{"width_above_limit", HeaderThen("PG ML + 8 1073741825 1\n", {0})},
        MalformedCase{"size_beyond_64_bits",
                      HeaderThen("PG ML + 16 4294967296 4294967296\n", {0, 0})},
        MalformedCase{"number_beyond_64_bits",
                      HeaderThen("PG ML + 8 99999999999999999999 1\n", {0})}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

// Samples are stored unscaled, so the encoder must be told the declared depth: a 12-bit file
// holding 4095 must decode as the brightest value, and every sample must survive losslessly.
TEST(PgxReaderTest, DeclaredDepthKeepsTheSampleRange) {
  // Depth 5 covers one-byte samples and depth 12 covers two-byte ones.
  for (uint32_t depth : {5u, 12u}) {
    const uint32_t max = (1u << depth) - 1;
    const bool wide = depth > 8;
    Bytes samples;
    std::vector<uint16_t> expected;
    for (uint32_t i = 0; i < 12; ++i) {
      // The first sample is the maximum, 31 or 4095, and the remainder keeps the others in range:
      // at depth 5, i = 1 gives 37 % 32 = 5.
      const uint16_t value = static_cast<uint16_t>(i == 0 ? max : (i * 37) % (max + 1));
      expected.push_back(value);
      if (wide) {
        test::AppendBE16(&samples, value);
      } else {
        samples.push_back(static_cast<uint8_t>(value));
      }
    }
    PackedPixelFile ppf;
    ASSERT_TRUE(Decode(HeaderThen("PG ML + " + std::to_string(depth) + " 4 3\n", samples), &ppf));
    // This setting makes the encoder read samples on the scale of the declared depth. On the full
    // scale of a 16-bit type, 4095 would come out at about a sixteenth of the brightness.
    EXPECT_EQ(ppf.input_bitdepth.type, JXL_BIT_DEPTH_FROM_CODESTREAM);
    const std::optional<Bytes> jxl = test::EncodeLossless(ppf);
    ASSERT_TRUE(jxl.has_value()) << depth;
    const std::optional<test::DecodedAnimation> decoded = test::DecodeCoalesced(*jxl);
    ASSERT_TRUE(decoded.has_value()) << depth;
    EXPECT_EQ(decoded->bits_per_sample, depth);
    EXPECT_EQ(decoded->frames.at(0), expected) << depth;
  }
}

}  // namespace
}  // namespace extras
}  // namespace jxl
