// JPEG output: options, scan layout, markers and failures.
#include "jxl/extras/enc/jpg.h"

#include <gtest/gtest.h>

#include <string>

#include "jxl/extras/enc/tests/test_image.h"

namespace jxl::extras {
namespace {

using testing::ImageShape;
using testing::MakeFile;

// Drives the JPEG writer through its string options and judges the result by the stream's markers,
// without decoding any pixels. Encode makes a new encoder for each call, so options never carry
// over, while the EncodedImage belongs to the test and may be reused. Markers splits a stream into
// segments, and the small helpers then count scans, find the frame header and read sampling
// factors. FindFrame returns a pointer into the vector it was given, so that vector must outlive
// the pointer.
struct Marker {
  uint8_t code;
  std::vector<uint8_t> data;  // segment payload after the length (empty for SOI, EOI, RSTn)
};

// Every marker of a JPEG stream, entropy-coded data skipped.
std::vector<Marker> Markers(const std::vector<uint8_t>& jpeg) {
  std::vector<Marker> markers;
  size_t pos = 0;
  bool in_scan = false;
  while (pos + 1 < jpeg.size()) {
    // A marker always starts with 0xFF, so any other byte met here is entropy-coded data.
    if (jpeg[pos] != 0xFF) {
      ++pos;
      continue;
    }
    const uint8_t code = jpeg[pos + 1];
    // FF 00 is an escaped data byte and RST0 to RST7 inside a scan belong to its data, so both are
    // skipped whole. For FF FF only one byte is skipped, since the second FF may begin a real
    // marker.
    if (code == 0x00 || code == 0xFF || (in_scan && code >= 0xD0 && code <= 0xD7)) {
      pos += code == 0xFF ? 1 : 2;
      continue;
    }
    // SOI and EOI carry no length field; reading one would swallow the bytes that follow.
    if (code == 0xD8 || code == 0xD9) {
      markers.push_back({code, {}});
      pos += 2;
      in_scan = false;
      continue;
    }
    // The big-endian length counts its own two bytes but not the two of the marker. A
    // three-component frame header has length 17, so its payload is the 15 bytes from pos + 4, and
    // the next marker starts at pos + 19.
    const size_t length = (jpeg[pos + 2] << 8) | jpeg[pos + 3];
    markers.push_back({code, std::vector<uint8_t>(jpeg.begin() + pos + 4,
                                                  jpeg.begin() + pos + 2 + length)});
    pos += 2 + length;
    // Entropy-coded data follows a scan header directly, and only there are restart markers passed
    // over.
    in_scan = code == 0xDA;
  }
  return markers;
}

size_t Count(const std::vector<Marker>& markers, uint8_t code) {
  size_t n = 0;
  for (const Marker& m : markers) n += m.code == code;
  return n;
}

const Marker* FindFrame(const std::vector<Marker>& markers) {
  for (const Marker& m : markers) {
    // C0 is baseline, C1 extended sequential and C2 progressive Huffman coding. Other frame types
    // give null, as does a stream without a frame header.
    if (m.code == 0xC0 || m.code == 0xC1 || m.code == 0xC2) return &m;
  }
  return nullptr;
}

// Component i's sampling factors byte (H << 4 | V) of the frame header.
int Sampling(const Marker& frame, int i) { return frame.data[6 + 3 * i + 1]; }

using Options = std::vector<std::pair<std::string, std::string>>;

bool Encode(const PackedPixelFile& ppf, const Options& options, EncodedImage* encoded) {
  auto encoder = GetJPEGEncoder();
  for (const auto& [key, value] : options) encoder->options[key] = value;
  return static_cast<bool>(encoder->Encode(ppf, encoded, nullptr));
}

PackedPixelFile Pattern(uint32_t color_channels = 3) {
  // Both sides are whole 8-pixel blocks, but 24 lines make one and a half of the 16-line units
  // that 4:2:0 uses.
  return MakeFile({.xsize = 32, .ysize = 24, .color_channels = color_channels});
}

TEST(JxlEncJpeg, DefaultsAreBaselineFullChromaAtTopQuality) {
  EncodedImage encoded;
  ASSERT_TRUE(Encode(Pattern(), {}, &encoded));
  ASSERT_EQ(encoded.bitstreams.size(), 1u);
  const std::vector<Marker> markers = Markers(encoded.bitstreams[0]);
  const Marker* frame = FindFrame(markers);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->code, 0xC0);
  // Byte 5 is the component count, after one byte of precision and two each of height and width.
  EXPECT_EQ(frame->data[5], 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Sampling(*frame, i), 0x11);
  EXPECT_EQ(Count(markers, 0xDA), 1u);
  // Quality 100: every luma quantiser is 1.
  for (const Marker& m : markers) {
    if (m.code == 0xDB) {
      // Zero means 8-bit entries for table 0, and the first entry follows. The break ends the
      // check at the first table, so chroma tables are not looked at.
      EXPECT_EQ(m.data[0], 0);
      EXPECT_EQ(m.data[1], 1);
      break;
    }
  }
  EncodedImage q100;
  ASSERT_TRUE(Encode(Pattern(), {{"q", "100"}}, &q100));
  // Comparing whole streams proves that leaving q out equals asking for 100.
  EXPECT_EQ(q100.bitstreams, encoded.bitstreams);
  EncodedImage unoptimized;
  ASSERT_TRUE(Encode(Pattern(), {{"optimize", "OFF"}}, &unoptimized));
  EXPECT_NE(unoptimized.bitstreams, encoded.bitstreams);
  EncodedImage optimized;
  ASSERT_TRUE(Encode(Pattern(), {{"optimize", "off"}}, &optimized));  // only "OFF" turns it off
  EXPECT_EQ(optimized.bitstreams, encoded.bitstreams);
}

TEST(JxlEncJpeg, OptionValues) {
  // Numbers are read from the leading digits, so "95abc" passes and "abc" fails. Quality is
  // refused above 100 but not below 1, which libjpeg raises to 1. Bad psnr and search values fail
  // even when jpeg_encoder is not set, while unknown keys are ignored.
  const struct {
    Options options;
    uint32_t channels;
    bool ok;
  } kCases[] = {
      {{{"q", "95abc"}}, 3, true},
      {{{"q", "abc"}}, 3, false},
      {{{"q", "101"}}, 3, false},
      {{{"q", "0"}}, 3, true},
      {{{"q", "-5"}}, 3, true},
      {{{"progressive", "x"}}, 3, false},
      {{{"progressive", "7"}}, 3, false},
      {{{"chroma_subsampling", "411"}}, 3, false},
      {{{"chroma_subsampling", "4200"}}, 3, false},
      {{{"chroma_subsampling", "411"}}, 1, true},  // grey images never read it
      {{{"jpeg_encoder", "libjpeg"}}, 3, true},
      {{{"jpeg_encoder", "sjpeg"}}, 3, false},      // not built
      {{{"jpeg_encoder", "other"}}, 3, false},
      {{{"libjpeg_quality", "x"}}, 3, false},
      {{{"libjpeg_quality", "90"}, {"psnr", "40"}, {"search_max_iters", "5"}}, 3, true},
      {{{"psnr", "not a number"}}, 3, false},       // fails, does not throw
      {{{"search_q_start", "1e99"}}, 3, false},
      {{{"search_max_iters", "x"}}, 3, false},
      {{{"unknown_key", "x"}}, 3, true},
  };
  for (const auto& c : kCases) {
    // The trace reads the first option, so every row needs at least one.
    SCOPED_TRACE(c.options[0].first + "=" + c.options[0].second);
    EncodedImage encoded;
    EXPECT_EQ(Encode(Pattern(c.channels), c.options, &encoded), c.ok);
  }
  EncodedImage with_junk, plain;
  ASSERT_TRUE(Encode(Pattern(), {{"q", "95abc"}}, &with_junk));
  ASSERT_TRUE(Encode(Pattern(), {{"q", "95"}}, &plain));
  // Shows that the junk suffix gives quality 95, not a silent return to the default.
  EXPECT_EQ(with_junk.bitstreams, plain.bitstreams);
}

TEST(JxlEncJpeg, SjpegFailsAfterTheFrameEntryIsAdded) {
  EncodedImage encoded;
  EXPECT_FALSE(Encode(Pattern(), {{"jpeg_encoder", "sjpeg"}}, &encoded));
  // A failed call can leave an empty entry behind, so callers must go by the return value and not
  // by the number of bitstreams.
  ASSERT_EQ(encoded.bitstreams.size(), 1u);
  EXPECT_TRUE(encoded.bitstreams[0].empty());
}

TEST(JxlEncJpeg, ChromaSubsampling) {
  const struct {
    const char* mode;
    // The high digit is the horizontal factor: 0x22 halves chroma both ways, 0x21 only across and
    // 0x12 only down. Chroma itself stays at 0x11, because the reduction is expressed by raising
    // luma.
    int luma;
  } kCases[] = {{"444", 0x11}, {"420", 0x22}, {"422", 0x21}, {"440", 0x12}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    EncodedImage encoded;
    ASSERT_TRUE(Encode(Pattern(), {{"chroma_subsampling", c.mode}}, &encoded));
    const std::vector<Marker> markers = Markers(encoded.bitstreams[0]);
    const Marker* frame = FindFrame(markers);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Sampling(*frame, 0), c.luma);
    EXPECT_EQ(Sampling(*frame, 1), 0x11);
    EXPECT_EQ(Sampling(*frame, 2), 0x11);
  }
}

TEST(JxlEncJpeg, ProgressiveScans) {
  const struct {
    const char* level;
    uint32_t channels;
    // Grey files drop the chroma scans, so level 2 goes from 8 scans to 4. Level 0 gives 10 and 6,
    // the counts of libjpeg's own simple progression, and -1 means one sequential scan.
    size_t scans;
  } kCases[] = {
      {"-1", 3, 1}, {"0", 3, 10}, {"0", 1, 6},  {"1", 3, 7},  {"2", 3, 8},  {"2", 1, 4},
      {"3", 3, 8},  {"4", 3, 10}, {"5", 3, 14}, {"6", 3, 13}, {"6", 1, 5},  {"1", 1, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.level << " " << c.channels);
    EncodedImage encoded;
    ASSERT_TRUE(Encode(Pattern(c.channels), {{"progressive", c.level}}, &encoded));
    const std::vector<Marker> markers = Markers(encoded.bitstreams[0]);
    EXPECT_EQ(Count(markers, 0xDA), c.scans);
    EXPECT_EQ(FindFrame(markers)->code, c.scans == 1 ? 0xC0 : 0xC2);
  }
  // Level 2 on grey keeps the luma scans of the script: DC, 1-2 and 3-63 first passes,
  // then the 1-63 refinement.
  EncodedImage encoded;
  ASSERT_TRUE(Encode(Pattern(1), {{"progressive", "2"}}, &encoded));
  std::vector<std::vector<int>> scans;
  for (const Marker& m : Markers(encoded.bitstreams[0])) {
    if (m.code != 0xDA) continue;
    // The payload is the component count n, n pairs of component and table ids, then the first and
    // last coefficient and the bit positions. With n = 1 the last three are bytes 3, 4 and 5.
    const size_t n = m.data[0];
    scans.push_back({static_cast<int>(n), m.data[1 + 2 * n], m.data[2 + 2 * n],
                     m.data[3 + 2 * n]});
  }
  // In the last value 0x01 is a first pass that holds back the lowest bit, and 0x10 is the
  // refinement that sends it.
  EXPECT_EQ(scans, (std::vector<std::vector<int>>{
                       {1, 0, 0, 0x00}, {1, 1, 2, 0x01}, {1, 3, 63, 0x01}, {1, 1, 63, 0x10}}));
}

TEST(JxlEncJpeg, IccProfileInNumberedChunks) {
  PackedPixelFile ppf = Pattern();
  ppf.icc.resize(70000);
  // The pattern repeats every 256 bytes and a full chunk of 65519 is no multiple of that, so
  // swapped chunks would show up in the joined bytes.
  for (size_t i = 0; i < ppf.icc.size(); ++i) ppf.icc[i] = static_cast<uint8_t>(i * 7);
  EncodedImage encoded;
  ASSERT_TRUE(Encode(ppf, {}, &encoded));
  std::vector<uint8_t> joined;
  std::vector<std::pair<int, int>> numbering;
  for (const Marker& m : Markers(encoded.bitstreams[0])) {
    if (m.code != 0xE2) continue;
    // The explicit length 12 keeps the terminating zero, which is part of the signature.
    ASSERT_EQ(std::string(m.data.begin(), m.data.begin() + 12), std::string("ICC_PROFILE\0", 12));
    numbering.emplace_back(m.data[12], m.data[13]);
    joined.insert(joined.end(), m.data.begin() + 14, m.data.end());
    // A segment holds 65533 bytes, less 12 of signature and 2 of numbering, which leaves 65519.
    // The remaining 70000 - 65519 = 4481 go into the second chunk.
    EXPECT_EQ(m.data.size() - 14, numbering.size() == 1 ? 65519u : 4481u);
  }
  EXPECT_EQ(numbering, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
  EXPECT_EQ(joined, ppf.icc);
}

TEST(JxlEncJpeg, IccProfileNeedingMoreThan255ChunksFails) {
  PackedPixelFile ppf = MakeFile({.xsize = 8, .ysize = 8});
  // Chunk number and total are one byte each, so 255 chunks are the limit and a single extra byte
  // needs a 256th.
  ppf.icc.assign(255 * 65519 + 1, 0);
  EncodedImage encoded;
  EXPECT_FALSE(Encode(ppf, {}, &encoded));
  ppf.icc.resize(255 * 65519);  // exactly 255 chunks still fit
  ASSERT_TRUE(Encode(ppf, {}, &encoded));
  const std::vector<Marker> markers = Markers(encoded.bitstreams[0]);
  EXPECT_EQ(Count(markers, 0xE2), 255u);
  // Ending in EOI shows that the stream was finished after the last chunk.
  EXPECT_EQ(markers.back().code, 0xD9);
}

TEST(JxlEncJpeg, ExifWithPrefixAndOrientationReset) {
  PackedPixelFile ppf = Pattern();
  // Little-endian TIFF with one entry: Orientation (274) SHORT 1 = 6.
  ppf.metadata.exif = {0x49, 0x49, 0x2A, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0,
                       1,    0,    0,    0, 6, 0, 0, 0, 0, 0, 0,    0};
  EncodedImage encoded;
  ASSERT_TRUE(Encode(ppf, {}, &encoded));
  std::vector<Marker> app1;
  for (const Marker& m : Markers(encoded.bitstreams[0])) {
    if (m.code == 0xE1) app1.push_back(m);
  }
  ASSERT_EQ(app1.size(), 1u);
  std::vector<uint8_t> expected = {'E', 'x', 'i', 'f', 0, 0};
  expected.insert(expected.end(), ppf.metadata.exif.begin(), ppf.metadata.exif.end());
  // Six bytes of prefix, then offset 18 in the TIFF data: 8 of header, 2 of entry count and 8 into
  // the entry. The value turns from 6 to 1 so that viewers do not rotate the image.
  expected[6 + 18] = 1;  // orientation value
  EXPECT_EQ(app1[0].data, expected);
}

// libjpeg's default error handler exits the process, so these cases also show that its errors come
// back as a failed return.
TEST(JxlEncJpeg, LibjpegErrorsFailTheEncode) {
  {
    PackedPixelFile ppf = MakeFile({.xsize = 8, .ysize = 8});
    ppf.metadata.exif.assign(65528, 0);  // one byte more than an APP1 segment holds
    EncodedImage encoded;
    EXPECT_FALSE(Encode(ppf, {}, &encoded));
  }
  {
    // One pixel beyond the 65500 libjpeg allows per side; a single grey row keeps the image small.
    PackedPixelFile ppf = MakeFile({.xsize = 65501, .ysize = 1, .color_channels = 1});
    EncodedImage encoded;
    EXPECT_FALSE(Encode(ppf, {}, &encoded));
  }
}

TEST(JxlEncJpeg, OneStreamPerFrameAndXybWithoutYcbcr) {
  PackedPixelFile ppf = MakeFile({.xsize = 8, .ysize = 8, .alpha = true, .frames = 3});
  EncodedImage encoded;
  ASSERT_TRUE(Encode(ppf, {}, &encoded));
  ASSERT_EQ(encoded.bitstreams.size(), 3u);
  EXPECT_EQ(FindFrame(Markers(encoded.bitstreams[2]))->data[5], 3);  // alpha dropped

  ppf.color_encoding.color_space = JXL_COLOR_SPACE_XYB;
  ASSERT_TRUE(Encode(ppf, {}, &encoded));
  const std::vector<Marker> xyb_markers = Markers(encoded.bitstreams[0]);
  const Marker* frame = FindFrame(xyb_markers);
  // Components named R, G, B mark samples stored without colour conversion.
  EXPECT_EQ(frame->data[6], 'R');
  EXPECT_EQ(frame->data[9], 'G');
  EXPECT_EQ(frame->data[12], 'B');
}

TEST(JxlEncJpeg, RefusesWhatItCannotWrite) {
  // The last shape declares 12 bits while keeping the default 8-bit sample type, so it fails on
  // depth rather than on format.
  for (const ImageShape& shape : {ImageShape{.type = JXL_TYPE_FLOAT, .bits = 32},
                                ImageShape{.type = JXL_TYPE_UINT16, .endianness = JXL_LITTLE_ENDIAN,
                                          .bits = 16},
                                ImageShape{.bits = 12}}) {
    EncodedImage encoded;
    EXPECT_FALSE(Encode(MakeFile(shape), {}, &encoded));
  }
}

}  // namespace
}  // namespace jxl::extras
