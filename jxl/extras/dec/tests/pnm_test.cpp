/*
 * Checks the PNM reader on files built in memory, and the streaming decoder on files written to a
 * temporary directory. Whole-file tests join a text header to raw samples, decode the result and
 * compare metadata and pixel bytes with the input. Lists of broken files expect a failed status.
 * Streaming tests open a path first, then fill a PackedPixelFile whose frame hands out pointers
 * into the mapped file, so the mapping must outlive any use of that frame. Round-trip tests encode
 * losslessly and compare the decoded samples with the values written.
 */
#include "jxl/extras/dec/pnm.h"

#include <gtest/gtest.h>
#include <jxl/encode.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "jxl/extras/dec/pnm_header.h"
#include "jxl/extras/dec/tests/jxl_roundtrip.h"
#include "jxl/extras/dec/tests/test_support.h"

namespace jxl {
namespace extras {
namespace {

using test::AsSpan;
using test::Bytes;
using test::HeaderThen;
using test::ToBytes;

Status Decode(const Bytes& file, PackedPixelFile* ppf, const SizeConstraints* limits = nullptr) {
  return DecodeImagePNM(AsSpan(file), ColorHints(), ppf, limits);
}

const uint8_t* Pixels(const PackedImage& image) {
  return static_cast<const uint8_t*>(image.pixels());
}

TEST(PnmReaderTest, GreyWithCommentBetweenMagicAndWidth) {
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(HeaderThen("P5\n# made by hand\n2 2\n255\n", {1, 2, 3, 4}), &ppf));
  EXPECT_EQ(ppf.info.xsize, 2u);
  EXPECT_EQ(ppf.info.ysize, 2u);
  EXPECT_EQ(ppf.info.num_color_channels, 1u);
  EXPECT_EQ(ppf.info.bits_per_sample, 8u);
  EXPECT_EQ(ppf.color_encoding.color_space, JXL_COLOR_SPACE_GRAY);
  EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_SRGB);
  ASSERT_EQ(ppf.frames.size(), 1u);
  const PackedImage& image = ppf.frames[0].color;
  EXPECT_EQ(image.format.num_channels, 1u);
  EXPECT_EQ(image.format.data_type, JXL_TYPE_UINT8);
  EXPECT_EQ(Bytes(Pixels(image), Pixels(image) + 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(ppf.input_bitdepth.type, JXL_BIT_DEPTH_FROM_CODESTREAM);
}

TEST(PnmReaderTest, OnlyOneWhitespaceEndsTheHeader) {
  PackedPixelFile ppf;
  // The second newline after maxval is the first pixel (value 10).
  ASSERT_TRUE(Decode(HeaderThen("P5 2 2 255\n\n", {7, 8, 9}), &ppf));
  EXPECT_EQ(Bytes(Pixels(ppf.frames[0].color), Pixels(ppf.frames[0].color) + 4),
            (Bytes{10, 7, 8, 9}));
}

TEST(PnmReaderTest, TenBitSamplesStayBigEndianWithTheirRange) {
  PackedPixelFile ppf;
  // The maxval 1023 is 2^10 - 1, which gives 10 bits stored in two bytes. The first sample,
  // 0x03FF, is the largest allowed.
  ASSERT_TRUE(Decode(HeaderThen("P5 2 1 1023\n", {0x03, 0xFF, 0x01, 0x02}), &ppf));
  EXPECT_EQ(ppf.info.bits_per_sample, 10u);
  const PackedImage& image = ppf.frames[0].color;
  EXPECT_EQ(image.format.data_type, JXL_TYPE_UINT16);
  EXPECT_EQ(image.format.endianness, JXL_BIG_ENDIAN);
  // Comparing raw bytes shows that the samples are neither swapped to host order nor stretched to
  // the 16-bit range.
  EXPECT_EQ(Bytes(Pixels(image), Pixels(image) + 4), (Bytes{0x03, 0xFF, 0x01, 0x02}));
  EXPECT_EQ(ppf.input_bitdepth.type, JXL_BIT_DEPTH_FROM_CODESTREAM);
}

TEST(PnmReaderTest, PamWithAlpha) {
  PackedPixelFile ppf;
  const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(Decode(HeaderThen("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\n"
                                "TUPLTYPE RGB_ALPHA\nENDHDR\n",
                                pixels),
                     &ppf));
  EXPECT_EQ(ppf.info.alpha_bits, 8u);
  // Alpha counts as an extra channel in the metadata, yet its samples stay interleaved as the
  // fourth channel of the colour buffer.
  EXPECT_EQ(ppf.info.num_extra_channels, 1u);
  EXPECT_EQ(ppf.frames[0].color.format.num_channels, 4u);
  EXPECT_EQ(Bytes(Pixels(ppf.frames[0].color), Pixels(ppf.frames[0].color) + 8), pixels);
}

TEST(PnmReaderTest, PamExtraChannelIsSplitOut) {
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(HeaderThen("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB\n"
                                "TUPLTYPE Depth\nENDHDR\n",
                                {1, 2, 3, 90, 4, 5, 6, 91}),
                     &ppf));
  ASSERT_EQ(ppf.extra_channels_info.size(), 1u);
  EXPECT_EQ(ppf.extra_channels_info[0].ec_info.type, JXL_CHANNEL_DEPTH);
  EXPECT_EQ(ppf.extra_channels_info[0].ec_info.bits_per_sample, 8u);
  EXPECT_EQ(ppf.info.num_extra_channels, 1u);
  EXPECT_EQ(ppf.info.alpha_bits, 0u);
  const PackedFrame& frame = ppf.frames[0];
  // Unlike alpha, the depth channel leaves the colour buffer: every fourth byte (90, 91) moves to
  // a plane of its own, and three interleaved channels remain.
  EXPECT_EQ(frame.color.format.num_channels, 3u);
  EXPECT_EQ(Bytes(Pixels(frame.color), Pixels(frame.color) + 6), (Bytes{1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(frame.extra_channels.size(), 1u);
  EXPECT_EQ(Bytes(Pixels(frame.extra_channels[0]), Pixels(frame.extra_channels[0]) + 2),
            (Bytes{90, 91}));
  EXPECT_TRUE(ppf.Validate());
}

TEST(PnmReaderTest, PamDefaultsToEightBitRgb) {
  PackedPixelFile ppf;
  // With DEPTH, MAXVAL and TUPLTYPE left out, the reader falls back to three channels and 255.
  // Spaces separate the keywords here instead of newlines.
  ASSERT_TRUE(Decode(HeaderThen("P7 WIDTH 1 HEIGHT 1 ENDHDR\n", {9, 8, 7}), &ppf));
  EXPECT_EQ(ppf.info.bits_per_sample, 8u);
  EXPECT_EQ(ppf.info.num_color_channels, 3u);
}

TEST(PnmReaderTest, PfmGreyLittleEndianIsFlippedBottomUp) {
  Bytes pixels;
  // In file order the rows are 0 1 2 and 3 4 5. PFM stores the bottom row first, so the decoded
  // image must begin with 3 4 5.
  for (int i = 0; i < 6; ++i) {
    const float value = static_cast<float>(i);
    uint8_t bytes[4];
    memcpy(bytes, &value, 4);  // the host is little endian
    pixels.insert(pixels.end(), bytes, bytes + 4);
  }
  PackedPixelFile ppf;
  // The negative scale marks the samples as little endian.
  ASSERT_TRUE(Decode(HeaderThen("Pf\n3 2\n-1.0\n", pixels), &ppf));
  EXPECT_EQ(ppf.info.bits_per_sample, 32u);
  EXPECT_EQ(ppf.info.exponent_bits_per_sample, 8u);
  EXPECT_EQ(ppf.input_bitdepth.type, JXL_BIT_DEPTH_FROM_PIXEL_FORMAT);
  const PackedImage& image = ppf.frames[0].color;
  EXPECT_EQ(image.format.data_type, JXL_TYPE_FLOAT);
  EXPECT_EQ(image.format.endianness, JXL_LITTLE_ENDIAN);
  float first_row[3];
  memcpy(first_row, image.pixels(), sizeof(first_row));
  EXPECT_EQ(first_row[0], 3.0f);  // the file's last row
  EXPECT_EQ(first_row[2], 5.0f);
}

TEST(PnmReaderTest, TrailingBytesAreIgnored) {
  PackedPixelFile ppf;
  // One RGB pixel takes three bytes; the fourth is surplus.
  EXPECT_TRUE(Decode(HeaderThen("P6 1 1 255\n", {1, 2, 3, 4}), &ppf));
}

struct MalformedCase {
  // googletest appends this to the test name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  Bytes file;
};

// The parentheses matter: they choose the constructor that makes count copies, where braces would
// list two elements.
Bytes Repeat(uint8_t value, size_t count) { return Bytes(count, value); }

class PnmMalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(PnmMalformedTest, FailsCleanly) {
  PackedPixelFile ppf;
  EXPECT_FALSE(Decode(GetParam().file, &ppf));
}

// The data is often complete, so that the header alone must cause the failure: maxval_1000 has
// both bytes of its sample, but 1000 is not one less than a power of two. In ten_bit_sample_1024
// the bytes 0x04 0x00 make 1024, one above the maxval. Length cases miss by a single byte, such as
// 5 of the 6 bytes for two RGB pixels. A header that stops right after maxval fails too, since no
// blank ends the number.
INSTANTIATE_TEST_SUITE_P(
    Table, PnmMalformedTest,
    testing::Values(
        MalformedCase{"empty", {}},
        MalformedCase{"wrong_magic", HeaderThen("Q5 1 1 255\n", {0})},
        MalformedCase{"plain_bitmap_p1", HeaderThen("P1 1 1\n", {'1'})},
        MalformedCase{"plain_grey_p2", HeaderThen("P2 1 1 255\n", {'1'})},
        MalformedCase{"plain_colour_p3", HeaderThen("P3 1 1 255\n", {'1'})},
        MalformedCase{"raw_bitmap_p4", HeaderThen("P4 8 1\n", {0xFF})},
        MalformedCase{"magic_only", ToBytes("P6")},
        MalformedCase{"header_ends_in_width", ToBytes("P6 2")},
        MalformedCase{"header_ends_in_maxval", ToBytes("P5 1 1 255")},
        MalformedCase{"no_blank_after_magic", HeaderThen("P51 1 255\n", {0})},
        MalformedCase{"maxval_1000", HeaderThen("P5 1 1 1000\n", {0, 0})},
        MalformedCase{"maxval_0", HeaderThen("P5 1 1 0\n", {0})},
        MalformedCase{"maxval_65536", HeaderThen("P5 1 1 65536\n", {0, 0})},
        MalformedCase{"width_beyond_64_bits", HeaderThen("P5 99999999999999999999 1 255\n", {0})},
        MalformedCase{"width_0", HeaderThen("P5 0 1 255\n", {0})},
        MalformedCase{"width_above_limit", HeaderThen("P5 1073741825 1 255\n", {0})},
        MalformedCase{"one_byte_short", HeaderThen("P6 2 1 255\n", Repeat(1, 5))},
        MalformedCase{"ten_bit_sample_1024", HeaderThen("P5 1 1 1023\n", {0x04, 0x00})},
        MalformedCase{"four_bit_sample_16", HeaderThen("P5 2 1 15\n", {15, 16})},
        MalformedCase{"pam_depth_3_with_alpha",
                      HeaderThen("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                                 {1, 2, 3, 4})},
        MalformedCase{"pam_unknown_tuple_type",
                      HeaderThen("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nTUPLTYPE CMYK\nENDHDR\n",
                                 {1, 2, 3})},
        MalformedCase{"pam_unknown_keyword", HeaderThen("P7\nWIDTH 1\nHEIGHT 1\nCOLORS 3\nENDHDR\n",
                                                        {1, 2, 3})},
        MalformedCase{"pam_without_endhdr", ToBytes("P7\nWIDTH 1\nHEIGHT 1\n")},
        MalformedCase{"pam_endhdr_at_end", ToBytes("P7\nWIDTH 1\nHEIGHT 1\nENDHDR")},
        MalformedCase{"pfm_scale_0", HeaderThen("PF\n1 1\n0.0\n", Repeat(0, 12))},
        MalformedCase{"pfm_tab_between_sizes", HeaderThen("Pf\n1\t1\n1.0\n", Repeat(0, 4))},
        MalformedCase{"pfm_lone_sign", HeaderThen("Pf\n1 1\n-\n", Repeat(0, 4))},
        MalformedCase{"pfm_short_data", HeaderThen("PF\n1 1\n1.0\n", Repeat(0, 11))}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(PnmReaderTest, SizeProductThatWouldWrapFails) {
  // Limits wide enough that only the byte count's overflow can stop this file.
  SizeConstraints limits;
  limits.max_xsize = 0xFFFFFFFFu;
  limits.max_ysize = 0xFFFFFFFFu;
  // The pixel count, (2^32 - 1)^2, still fits in 64 bits and passes this limit. At 6 bytes per
  // pixel the byte count no longer fits.
  limits.max_pixels = ~uint64_t{0};
  PackedPixelFile ppf;
  EXPECT_FALSE(
      Decode(HeaderThen("P6 4294967295 4294967295 65535\n", Repeat(0, 64)), &ppf, &limits));
}

TEST(PnmRangeCheckTest, FindsTheOffendingSampleAnywhere) {
  // The lengths fall just below, at and just above 16 bytes, along with a very short and a longer
  // one. The inner loop moves the bad sample through every position, so a check that skips the
  // start, the end or a block boundary is caught.
  for (size_t size : {2u, 14u, 16u, 18u, 64u}) {
    for (size_t bad = 0; bad < size; bad += 2) {
      Bytes samples(size, 0);
      for (size_t i = 0; i < size; i += 2) samples[i + 1] = 0xFF;  // low bytes may be anything
      // With the low byte 0xFF this makes 0x03FF = 1023, the largest 10-bit value. The 0x04 below
      // makes 0x04FF = 1279, which is too large.
      samples[bad] = 0x03;
      EXPECT_TRUE(PNMSamplesFitBitDepth(AsSpan(samples), 10)) << size << " " << bad;
      samples[bad] = 0x04;
      EXPECT_FALSE(PNMSamplesFitBitDepth(AsSpan(samples), 10)) << size << " " << bad;
    }
  }
  // Depths up to 8 use one byte per sample, so an odd length is valid, and the last byte, at index
  // 36, must be checked as well: 0x10 is 16, above the limit of 15.
  Bytes nibbles(37, 0x0F);
  EXPECT_TRUE(PNMSamplesFitBitDepth(AsSpan(nibbles), 4));
  nibbles[36] = 0x10;
  EXPECT_FALSE(PNMSamplesFitBitDepth(AsSpan(nibbles), 4));
}

TEST(PnmRangeCheckTest, NeverReadsPastTheEndOfTheData) {
  // Samples that end right before an inaccessible page: any read past them faults.
  const size_t page = sysconf(_SC_PAGESIZE);
  // Both pages are mapped in one call, so that the page after the samples belongs to this test and
  // can be made inaccessible.
  void* region =
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  uint8_t* base = static_cast<uint8_t*>(region);
  ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
  for (size_t size : {1u, 7u, 13u, 100u}) {
    // Places the samples so that their last byte is the last byte of the readable page; the next
    // address already lies in the protected one.
    uint8_t* samples = base + page - size;
    memset(samples, 0x01, size);
    EXPECT_TRUE(PNMSamplesFitBitDepth(Span<const uint8_t>(samples, size), 1));
    // At 12 bits the samples are two bytes wide, so the lengths 1, 7 and 13 end in a lone byte.
    // Reading its missing partner would fault. Complete pairs hold 0x0101 = 257, which fits.
    EXPECT_TRUE(PNMSamplesFitBitDepth(Span<const uint8_t>(samples, size), 12));
  }
  munmap(region, 2 * page);
}

TEST(PnmNumberTest, ParsersFollowTheHeaderRules) {
  // Starts at a value that no parse below should leave behind.
  uint64_t u = 7;
  // Parsing stops at the first character that is not a digit, and what follows is left to the
  // caller. The temporary bytes live until the end of the full expression, so the span stays valid
  // during the call.
  EXPECT_TRUE(PnmParseUnsigned(AsSpan(ToBytes("123x")), &u));
  EXPECT_EQ(u, 123u);
  EXPECT_FALSE(PnmParseUnsigned(AsSpan(ToBytes("")), &u));
  EXPECT_FALSE(PnmParseUnsigned(AsSpan(ToBytes("-1")), &u));
  // This is 2^64, one more than the type can hold.
  EXPECT_FALSE(PnmParseUnsigned(AsSpan(ToBytes("18446744073709551616")), &u));
  // A failing call sets the output to zero; the earlier 123 does not survive.
  EXPECT_EQ(u, 0u);
  double d = 0;
  EXPECT_TRUE(PnmParseSigned(AsSpan(ToBytes("-1.5 ")), &d));
  EXPECT_EQ(d, -1.5);
  EXPECT_TRUE(PnmParseSigned(AsSpan(ToBytes("+2")), &d));
  EXPECT_EQ(d, 2.0);
  EXPECT_FALSE(PnmParseSigned(AsSpan(ToBytes("-")), &d));
  // At least one digit must come before the decimal point.
  EXPECT_FALSE(PnmParseSigned(AsSpan(ToBytes(".5")), &d));
}

// --- streaming input -----------------------------------------------------------------------------

class ChunkedPnmTest : public testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& file) {
    const std::string path = dir_.Path(name);
    test::WriteFileOrDie(path, file);
    return path;
  }
  // Lives as long as the fixture, so the files exist for the whole test body and are removed
  // afterwards.
  test::TempDir dir_;
};

TEST_F(ChunkedPnmTest, CallbacksPointIntoTheMapping) {
  // Four columns, three rows and three channels give 36 bytes, each with a different value, so a
  // wrong offset would show.
  Bytes pixels(4 * 3 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  const std::string path = Write("small.ppm", HeaderThen("P6\n4 3\n255\n", pixels));
  StatusOr<ChunkedPNMDecoder> decoder = ChunkedPNMDecoder::Init(path.c_str());
  ASSERT_TRUE(decoder.ok());
  // A reference into the StatusOr, which therefore has to stay alive while dec is used.
  ChunkedPNMDecoder& dec = decoder.value_();
  // The header lines take 3 + 4 + 4 bytes, so the pixels begin at offset 11.
  EXPECT_EQ(dec.data_start, 11u);
  PackedPixelFile ppf;
  ASSERT_TRUE(dec.InitializePPF(ColorHints(), &ppf));
  ASSERT_EQ(ppf.chunked_frames.size(), 1u);
  EXPECT_EQ(ppf.info.xsize, 4u);
  EXPECT_EQ(ppf.info.num_color_channels, 3u);
  EXPECT_EQ(ppf.input_bitdepth.type, JXL_BIT_DEPTH_FROM_CODESTREAM);
  const ChunkedPackedFrame& frame = ppf.chunked_frames[0];
  EXPECT_EQ(frame.format.num_channels, 3u);
  EXPECT_EQ(frame.format.data_type, JXL_TYPE_UINT8);

  JxlChunkedFrameInputSource source = frame.get_input_source();
  size_t row_offset = 0;
  // Asks for a rectangle 2 wide and 1 high at x = 1, y = 2. It begins 3 * (1 + 2 * 4) = 27 bytes
  // into the pixels.
  const void* data = source.get_color_channel_data_at(source.opaque, 1, 2, 2, 1, &row_offset);
  EXPECT_EQ(data, dec.mapped.data() + dec.data_start + 3 * (1 + 2 * 4));
  // The offset is the stride of a full image row, 4 pixels of 3 bytes, and not the width of the
  // requested rectangle, because the pointer refers to the file's own layout.
  EXPECT_EQ(row_offset, 12u);
  EXPECT_EQ(source.get_extra_channel_data_at(source.opaque, 0, 0, 0, 1, 1, &row_offset), nullptr);
  EXPECT_EQ(row_offset, 0u);
  source.release_buffer(source.opaque, data);

  // Moving the decoder keeps the frame's pointers valid: they refer to the mapping.
  ChunkedPNMDecoder moved = std::move(dec);
  JxlChunkedFrameInputSource again = frame.get_input_source();
  EXPECT_EQ(again.get_color_channel_data_at(again.opaque, 0, 0, 1, 1, &row_offset),
            moved.mapped.data() + moved.data_start);
}

TEST_F(ChunkedPnmTest, RefusesWhatOnlyTheWholeFileReaderHandles) {
  // The float, alpha and extra-channel files are well formed and are refused for their kind alone.
  // In range.pgm the second sample is 0x0400 = 1024, above 1023, so Init must examine the samples
  // and not just the header.
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"float.pfm", HeaderThen("PF\n1 1\n1.0\n", Repeat(0, 12))},
      {"alpha.pam", HeaderThen("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                               Repeat(0, 4))},
      {"extra.pam", HeaderThen("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nTUPLTYPE GRAYSCALE\n"
                               "TUPLTYPE Depth\nENDHDR\n",
                               Repeat(0, 2))},
      {"short.ppm", HeaderThen("P6 2 2 255\n", Repeat(0, 11))},
      {"range.pgm", HeaderThen("P5 2 1 1023\n", {0x00, 0x01, 0x04, 0x00})},
      {"plain.pgm", HeaderThen("P2 1 1 255\n", {'1', '\n'})},
      {"one_byte.pgm", ToBytes("P")},
      {"empty.pgm", {}},
  };
  for (const auto& c : cases) {
    const std::string path = Write(c.name, c.file);
    EXPECT_FALSE(ChunkedPNMDecoder::Init(path.c_str()).ok()) << c.name;
  }
  EXPECT_FALSE(ChunkedPNMDecoder::Init(dir_.Path("missing.ppm").c_str()).ok());
  // A header that starts beyond the examined leading bytes.
  Bytes padded = ToBytes("P5\n");
  padded.insert(padded.end(), 10240, ' ');
  test::Append(&padded, "1 1 255\n");
  // The single sample completes the 1 x 1 image, so the file is not refused for being short.
  padded.push_back(0);
  EXPECT_FALSE(ChunkedPNMDecoder::Init(Write("padded.pgm", padded).c_str()).ok());
}

TEST_F(ChunkedPnmTest, SizeLimitsApply) {
  const std::string path = Write("wide.pgm", HeaderThen("P5 4 1 255\n", Repeat(0, 4)));
  SizeConstraints limits;
  limits.max_xsize = 3;
  EXPECT_FALSE(ChunkedPNMDecoder::Init(path.c_str(), &limits).ok());
  // The same file opens without limits, which shows that the width limit caused the failure above.
  EXPECT_TRUE(ChunkedPNMDecoder::Init(path.c_str()).ok());
}

// A wrapper around the frame's source that counts how often the encoder asks for pixels.
struct CountingSource {
  JxlChunkedFrameInputSource inner;
  // Atomic, so that the count stays exact if requests arrive from several threads at once.
  std::atomic<int> color_requests{0};

  // Static because the source holds plain function pointers; the object comes back through opaque.
  // The call is passed on with the inner opaque pointer, since the inner callback expects its own
  // state.
  static const void* GetColor(void* opaque, size_t x, size_t y, size_t w, size_t h,
                              size_t* row_offset) {
    auto* self = static_cast<CountingSource*>(opaque);
    ++self->color_requests;
    return self->inner.get_color_channel_data_at(self->inner.opaque, x, y, w, h, row_offset);
  }
  static void GetFormat(void* opaque, JxlPixelFormat* format) {
    auto* self = static_cast<CountingSource*>(opaque);
    self->inner.get_color_channels_pixel_format(self->inner.opaque, format);
  }
  JxlChunkedFrameInputSource Wrapped() {
    JxlChunkedFrameInputSource source = inner;
    // From here on opaque names this wrapper, which must stay at the same address while the source
    // is in use. A callback copied from inner would misread it, so all of them are replaced below.
    source.opaque = this;
    source.get_color_channels_pixel_format = GetFormat;
    source.get_color_channel_data_at = GetColor;
    // The remaining callbacks ignore their state or only see null; pass the inner state.
    source.get_extra_channel_pixel_format = [](void*, size_t, JxlPixelFormat* f) {
      *f = JxlPixelFormat{};
    };
    source.get_extra_channel_data_at = [](void*, size_t, size_t, size_t, size_t, size_t,
                                          size_t* row_offset) -> const void* {
      *row_offset = 0;
      return nullptr;
    };
    // Does nothing, as the pointers handed out refer to the mapped file and own no memory.
    source.release_buffer = [](void*, const void*) {};
    return source;
  }
};

// A 10-bit grey image larger than one 2048 x 2048 chunk in both directions, streamed into a
// lossless encode: the decoded samples must be the file's own values.
TEST_F(ChunkedPnmTest, TenBitStreamOfSeveralChunksStaysLossless) {
  // Both sides exceed 2048, so the image needs 2 x 2 chunks. That is why at least four colour
  // requests are expected below.
  constexpr size_t kWidth = 2100, kHeight = 2060;
  Bytes pixels(kWidth * kHeight * 2);
  std::vector<uint16_t> expected(kWidth * kHeight);
  for (size_t y = 0; y < kHeight; ++y) {
    for (size_t x = 0; x < kWidth; ++x) {
      // The remainder keeps values within 10 bits, and the x * y term breaks up the plain
      // gradient. For x = 3, y = 2 the value is 21 + 26 + 6 = 53, stored as 0x00 0x35.
      const uint16_t value = static_cast<uint16_t>((x * 7 + y * 13 + (x * y) % 31) % 1024);
      expected[y * kWidth + x] = value;
      pixels[2 * (y * kWidth + x)] = value >> 8;
      pixels[2 * (y * kWidth + x) + 1] = value & 0xFF;
    }
  }
  const std::string path = Write("big.pgm", HeaderThen("P5\n2100 2060\n1023\n", pixels));
  StatusOr<ChunkedPNMDecoder> decoder = ChunkedPNMDecoder::Init(path.c_str());
  ASSERT_TRUE(decoder.ok());
  PackedPixelFile ppf;
  ASSERT_TRUE(decoder.value_().InitializePPF(ColorHints(), &ppf));
  EXPECT_EQ(ppf.info.bits_per_sample, 10u);

  // The original callable owns the callbacks' state, so it stays alive beside the wrapper.
  const std::function<JxlChunkedFrameInputSource()> original =
      std::move(ppf.chunked_frames[0].get_input_source);
  CountingSource counting{original()};
  // Replaces the callable that was moved out above. The lambda holds a reference, so counting must
  // outlive the encode.
  ppf.chunked_frames[0].get_input_source = [&counting] { return counting.Wrapped(); };
  const std::optional<Bytes> jxl = test::EncodeLossless(ppf);
  ASSERT_TRUE(jxl.has_value());
  EXPECT_GE(counting.color_requests.load(), 4);

  const std::optional<test::DecodedAnimation> decoded = test::DecodeCoalesced(*jxl);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->bits_per_sample, 10u);
  ASSERT_EQ(decoded->frames.size(), 1u);
  EXPECT_TRUE(decoded->frames[0] == expected);
}

TEST(PnmRoundTripTest, WholeFileTwelveBitColourStaysLossless) {
  Bytes pixels;
  std::vector<uint16_t> expected;
  // Five by three pixels of three channels make 45 samples. The products pass 4095 from i = 13 on,
  // where 4303 wraps to 207.
  for (uint32_t i = 0; i < 5 * 3 * 3; ++i) {
    const uint16_t value = static_cast<uint16_t>((i * 331) % 4096);
    expected.push_back(value);
    test::AppendBE16(&pixels, value);
  }
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(HeaderThen("P6 5 3 4095\n", pixels), &ppf));
  const std::optional<Bytes> jxl = test::EncodeLossless(ppf);
  ASSERT_TRUE(jxl.has_value());
  const std::optional<test::DecodedAnimation> decoded = test::DecodeCoalesced(*jxl);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->bits_per_sample, 12u);
  EXPECT_EQ(decoded->frames.at(0), expected);
}

}  // namespace
}  // namespace extras
}  // namespace jxl
