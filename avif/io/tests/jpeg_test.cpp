// JPEG reading (direct plane copy or conversion, ICC, Exif, XMP with extended XMP) and writing,
// judged by libjpeg itself, exiftool and ImageMagick where an outside view matters.
#include <filesystem>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "avif/io/jpeg_icc.h"
#include "avif/io/jpeg_io.h"
#include "avif/io/tests/test_support.h"

namespace avif_io_test {
namespace {

// Tests JPEG reading and writing through files in a scratch directory. Read and Write wrap the two
// entry points and return the result with the captured output, so that messages can be compared as
// well. The read tests build their input with MakeJpeg and InsertSegments, then compare the image
// with libjpeg's own decode or with the metadata put in. The write tests list the segments of the
// resulting file, read it back, and ask exiftool or ImageMagick when those are installed.
constexpr uint32_t kLimit = 1u << 28;

// The defaults leave format and depth to the reader. The limit bounds the pixel count and also the
// byte size of Exif and XMP, so a test that lowers it needs a JPEG with few enough pixels.
struct ReadOptions {
  avifPixelFormat format = AVIF_PIXEL_FORMAT_NONE;
  uint32_t depth = 0;
  bool ignoreIcc = false;
  uint32_t limit = kLimit;
};

struct Outcome {
  bool ok;
  Captured output;
};

// The call finishes before StopCapture collects its output, so the result holds exactly what this
// one read printed.
Outcome Read(const std::string& path, avifImage* image, const ReadOptions& options = {}) {
  StartCapture();
  const bool ok = avifJPEGRead(path.c_str(), image, options.format, options.depth,
                               AVIF_CHROMA_DOWNSAMPLING_AUTOMATIC, options.ignoreIcc, false, false,
                               false, options.limit);
  return {ok, StopCapture()};
}

Outcome Write(const std::string& path, const avifImage* image, int quality = 90) {
  StartCapture();
  const bool ok = avifJPEGWrite(path.c_str(), image, quality, AVIF_CHROMA_UPSAMPLING_AUTOMATIC);
  return {ok, StopCapture()};
}

// libjpeg's own decode of a file, as gray (the Y plane) or RGB, without fancy upsampling.
Bytes LibjpegDecode(const Bytes& jpeg, J_COLOR_SPACE space) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  // The standard error handler ends the process on a fatal error, so this helper is meant only for
  // files known to be valid. It has to be installed before jpeg_create_decompress, which may
  // already report errors.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  // jpeg_read_header fills in default decoding parameters, so the colour space and the upsampling
  // are set after it and before jpeg_start_decompress.
  cinfo.out_color_space = space;
  // Without fancy upsampling each chroma sample is simply repeated, which matches the nearest
  // upsampling used for the comparison below.
  cinfo.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&cinfo);
  const size_t rowSize = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
  Bytes pixels(rowSize * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    // Rows are packed without padding: 37 pixels take 37 bytes as gray and 111 as RGB. The callers
    // index the result on that basis.
    JSAMPROW row = pixels.data() + cinfo.output_scanline * rowSize;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return pixels;
}

// Runs one JPEG per row through the reader and checks which path was taken, then the resulting
// format, depth and samples. The path shows only in the printed message, since both paths end in a
// filled image.
TEST(AvifIoJpegRead, ChoosesDirectCopyOrConversion) {
  struct Case {
    const char* label;
    int components, lumaH, lumaV;
    bool rgb;
    avifRange range;
    avifMatrixCoefficients matrix;
    avifPixelFormat requested;
    uint32_t requestedDepth;
    // True if the planes are expected to be copied as they are, without a detour through RGB.
    bool direct;
    avifPixelFormat format;
    uint32_t depth;
  };
  const auto F = AVIF_RANGE_FULL;
  const auto L = AVIF_RANGE_LIMITED;
  const auto mc601 = AVIF_MATRIX_COEFFICIENTS_BT601;
  const auto mcId = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
  const auto none = AVIF_PIXEL_FORMAT_NONE;
  // A copy needs the file's own encoding to match the target: full range, 8 bits, a BT.601 type
  // matrix, and no other chroma layout requested. Limited range breaks this, so that 4:2:0 file is
  // converted and comes out as 4:4:4. Asking for 4:0:0 still allows a copy, because the Y plane
  // can be taken alone. YCgCo-Re stores 8-bit RGB in 10 bits, so it is always a conversion.
  const Case cases[] = {
      {"4:2:0 full range", 3, 2, 2, false, F, mc601, none, 0, true, AVIF_PIXEL_FORMAT_YUV420, 8},
      {"4:2:0 limited range", 3, 2, 2, false, L, mc601, none, 0, false, AVIF_PIXEL_FORMAT_YUV444, 8},
      {"4:2:2 full range", 3, 2, 1, false, F, AVIF_MATRIX_COEFFICIENTS_BT470BG, none, 0, true, AVIF_PIXEL_FORMAT_YUV422, 8},
      {"4:4:4 full range", 3, 1, 1, false, F, mc601, none, 0, true, AVIF_PIXEL_FORMAT_YUV444, 8},
      {"4:2:0 asked for 4:4:4", 3, 2, 2, false, F, mc601, AVIF_PIXEL_FORMAT_YUV444, 0, false, AVIF_PIXEL_FORMAT_YUV444, 8},
      {"4:2:0 asked for 4:0:0", 3, 2, 2, false, F, mc601, AVIF_PIXEL_FORMAT_YUV400, 0, true, AVIF_PIXEL_FORMAT_YUV400, 8},
      {"4:2:0 asked for 10 bits", 3, 2, 2, false, F, mc601, none, 10, false, AVIF_PIXEL_FORMAT_YUV444, 10},
      {"4:2:0 with BT.709 matrix", 3, 2, 2, false, F, AVIF_MATRIX_COEFFICIENTS_BT709, none, 0, false, AVIF_PIXEL_FORMAT_YUV444, 8},
      {"gray", 1, 1, 1, false, F, mc601, none, 0, true, AVIF_PIXEL_FORMAT_YUV400, 8},
      {"gray asked for 4:2:0", 1, 1, 1, false, F, AVIF_MATRIX_COEFFICIENTS_UNSPECIFIED, AVIF_PIXEL_FORMAT_YUV420, 0, true, AVIF_PIXEL_FORMAT_YUV420, 8},
      {"gray identity matrix", 1, 1, 1, false, F, mcId, none, 0, true, AVIF_PIXEL_FORMAT_YUV444, 8},
      {"RGB identity matrix", 3, 1, 1, true, F, mcId, none, 0, true, AVIF_PIXEL_FORMAT_YUV444, 8},
      {"YCgCo-Re", 3, 2, 2, false, F, AVIF_MATRIX_COEFFICIENTS_YCGCO_RE, none, 0, false, AVIF_PIXEL_FORMAT_YUV444, 10},
  };
  ScratchDir dir;
  const std::string path = dir.Path("in.jpg");
  for (const Case& c : cases) {
    // Odd sizes: the planes end inside a JPEG block.
    const Bytes jpeg = MakeJpeg(37, 29, c.components, c.lumaH, c.lumaV, c.rgb);
    WriteFile(path, jpeg);
    ImagePtr image = NewReadTarget(c.range, c.matrix);
    ReadOptions options;
    options.format = c.requested;
    options.depth = c.requestedDepth;
    const Outcome outcome = Read(path, image.get(), options);
    ASSERT_TRUE(outcome.ok) << c.label << ": " << outcome.output.err;
    // The message has to start the output, and it must be absent when a conversion is expected.
    EXPECT_EQ(outcome.output.out.find("Directly copied JPEG pixel data (no YUV conversion): " + path) == 0, c.direct) << c.label;
    EXPECT_EQ(image->yuvFormat, c.format) << c.label;
    EXPECT_EQ(image->depth, c.depth) << c.label;
    EXPECT_EQ(image->width, 37u);
    EXPECT_EQ(image->height, 29u);
    // With the identity matrix the Y plane holds green rather than luma, so the RGB file is left
    // out here.
    if (c.direct && !c.rgb) {
      // The Y plane holds libjpeg's own luma samples.
      const Bytes luma = LibjpegDecode(jpeg, JCS_GRAYSCALE);
      // Differences are counted so that a bad plane gives one failure instead of up to 37 x 29 =
      // 1073.
      size_t differing = 0;
      for (uint32_t y = 0; y < 29; ++y) {
        for (uint32_t x = 0; x < 37; ++x) differing += Sample(image.get(), AVIF_CHAN_Y, x, y) != luma[y * 37 + x];
      }
      EXPECT_EQ(differing, 0u) << c.label;
    }
    if (c.direct && c.format != AVIF_PIXEL_FORMAT_YUV400 && c.components == 3) {
      // Converted back, the copied planes match libjpeg's RGB decode.
      avifRGBImage rgb;
      avifRGBImageSetDefaults(&rgb, image.get());
      rgb.format = AVIF_RGB_FORMAT_RGB;
      // Has to match the plain repetition in LibjpegDecode; smoother upsampling would differ at
      // colour edges and hide a wrong copy among those differences.
      rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
      ASSERT_EQ(avifRGBImageAllocatePixels(&rgb), AVIF_RESULT_OK);
      ASSERT_EQ(avifImageYUVToRGB(image.get(), &rgb), AVIF_RESULT_OK);
      const Bytes reference = LibjpegDecode(jpeg, JCS_RGB);
      int worst = 0;
      for (uint32_t y = 0; y < 29; ++y) {
        // The converted rows are addressed through rowBytes, which may include padding, while the
        // reference rows are exactly 111 bytes long.
        for (uint32_t i = 0; i < 37 * 3; ++i) worst = std::max(worst, std::abs(rgb.pixels[y * rgb.rowBytes + i] - reference[y * 37 * 3 + i]));
      }
      avifRGBImageFreePixels(&rgb);
      // The two sides round their conversions differently, so a few levels of difference are
      // allowed.
      EXPECT_LE(worst, 3) << c.label;
    }
  }
}

// A profile has to fit the number of colour channels in the output. These cases pair gray and
// colour files with gray and colour targets, then try ignoring the profile, and finally a matrix
// that JPEG input cannot serve.
TEST(AvifIoJpegRead, RefusesMismatchedIccAndYcgcoRo) {
  ScratchDir dir;
  // Filler instead of a real profile. Both files carry the same bytes, so the verdict of gray or
  // colour comes from the JPEG and not from the profile.
  const Bytes icc(600, 0x11);
  const Bytes iccChunk = [&] {
    // An ICC chunk begins with a 12-byte name including its zero, then the chunk number and the
    // chunk count, here 1 of 1.
    Bytes chunk = ToBytes(std::string("ICC_PROFILE\0\x01\x01", 14));
    chunk.insert(chunk.end(), icc.begin(), icc.end());
    return chunk;
  }();
  const std::string gray = dir.Path("gray.jpg");
  WriteFile(gray, InsertSegments(MakeJpeg(16, 16, 1), {{0xE2, iccChunk}}));
  const std::string color = dir.Path("color.jpg");
  WriteFile(color, InsertSegments(MakeJpeg(16, 16, 3), {{0xE2, iccChunk}}));

  ImagePtr image = NewReadTarget();
  Outcome outcome = Read(gray, image.get());
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.output.err,
            "The image contains a gray ICC profile which is incompatible with the requested output format YUV "
            "(color). Pass --ignore-icc to discard the ICC profile.\n");
  image = NewReadTarget();
  ReadOptions asGray;
  // With a 4:0:0 target the same gray file is accepted, and its profile must arrive byte for byte.
  asGray.format = AVIF_PIXEL_FORMAT_YUV400;
  ASSERT_TRUE(Read(gray, image.get(), asGray).ok);
  EXPECT_EQ(Bytes(image->icc.data, image->icc.data + image->icc.size), icc);

  image = NewReadTarget();
  outcome = Read(color, image.get(), asGray);
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.output.err.find("color ICC profile which is incompatible with the requested output format YUV400"),
            std::string::npos);
  image = NewReadTarget();
  ReadOptions ignoring = asGray;
  // Dropping the profile removes the conflict, so the colour file can now be read as gray.
  ignoring.ignoreIcc = true;
  EXPECT_TRUE(Read(color, image.get(), ignoring).ok);
  EXPECT_EQ(image->icc.size, 0u);

  image = NewReadTarget(AVIF_RANGE_FULL, AVIF_MATRIX_COEFFICIENTS_YCGCO_RO);
  outcome = Read(color, image.get());
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.output.err, "AVIF_MATRIX_COEFFICIENTS_YCGCO_RO cannot be used with JPEG because it has an even bit depth.\n");
}

Bytes ExifSegment(const Bytes& payload) {
  Bytes segment = ToBytes(std::string("Exif\0\0", 6));
  segment.insert(segment.end(), payload.begin(), payload.end());
  return segment;
}

// Covers an unrelated APP1 segment, two Exif segments and a payload above the limit. Only a
// segment that starts with the Exif header counts as Exif, so the first file still has exactly
// one.
TEST(AvifIoJpegRead, TakesOneExifSegment) {
  ScratchDir dir;
  const std::string path = dir.Path("exif.jpg");
  const Bytes base = MakeJpeg(16, 16, 3);

  WriteFile(path, InsertSegments(base, {{0xE1, ToBytes("other APP1 data")}, {0xE1, ExifSegment(MakeExif(6))}}));
  ImagePtr image = NewReadTarget();
  ASSERT_TRUE(Read(path, image.get()).ok);
  ASSERT_EQ(image->exif.size, MakeExif(6).size());
  // Orientation 6 moves into irot, where angle 3 means three quarter turns anticlockwise, that is
  // 90 degrees clockwise. The tag is reset to 1, as a viewer that honours both would otherwise
  // turn the picture twice.
  EXPECT_EQ(ExifOrientation(image->exif.data, image->exif.size), 1);
  EXPECT_TRUE(image->transformFlags & AVIF_TRANSFORM_IROT);
  EXPECT_EQ(image->irot.angle, 3);

  // Two segments could be two payloads or one that was split, and the reader accepts neither.
  WriteFile(path, InsertSegments(base, {{0xE1, ExifSegment(MakeExif(1))}, {0xE1, ExifSegment(MakeExif(1))}}));
  image = NewReadTarget();
  Outcome outcome = Read(path, image.get());
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.output.err,
            "Exif extraction failed: unsupported Exif split into multiple segments or invalid multiple Exif segments\n");

  WriteFile(path, InsertSegments(base, {{0xE1, ExifSegment(MakeExif(1, 4000))}}));
  image = NewReadTarget();
  ReadOptions small;
  // One byte less than the payload. The 16 x 16 = 256 pixels stay well below it, so only the Exif
  // size can fail.
  small.limit = 3999;
  outcome = Read(path, image.get(), small);
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.output.err.find("Setting Exif metadata failed: Exif size is too large (4000 > 3999 bytes)"),
            std::string::npos);
}

// XMP segments: the standard packet and the pieces of an extended one.
const std::string kGuid = "0123456789ABCDEF0123456789ABCDEF";

// The length 29 is passed explicitly so that the zero ending the header is kept; without it the
// string would stop there.
Bytes StandardXmp(const std::string& packet) {
  return ToBytes(std::string("http://ns.adobe.com/xap/1.0/\0", 29) + packet);
}

// Builds one piece: a 35-byte header, the 32-character GUID, two 4-byte numbers, then the data.
// fullLength and offset are written as given and never checked against the piece, which lets the
// cases below make false claims.
Bytes ExtendedXmp(const std::string& guid, uint32_t fullLength, uint32_t offset, const std::string& piece) {
  Bytes segment = ToBytes(std::string("http://ns.adobe.com/xmp/extension/\0", 35) + guid);
  for (uint32_t v : {fullLength, offset}) {
    // Highest byte first: a total of 9 becomes 00 00 00 09.
    for (int shift = 24; shift >= 0; shift -= 8) segment.push_back(static_cast<uint8_t>(v >> shift));
  }
  segment.insert(segment.end(), piece.begin(), piece.end());
  return segment;
}

// Applied to a piece without data, this leaves 74 of the 75 fixed bytes, so the offset field
// itself is cut.
Bytes WithoutLastByte(Bytes bytes) {
  bytes.pop_back();
  return bytes;
}

// Each row lists APP1 segments in file order, with either the joined XMP or the exact message
// expected. The reader has to place pieces by offset rather than by order, and to check every
// length and GUID before it trusts them.
TEST(AvifIoJpegRead, ReassemblesExtendedXmp) {
  // The standard packet must name the GUID of its extension, either as an attribute or as an
  // element. The case with three pieces uses the first form and "element form" the second.
  const std::string attribute = "<x:xmpmeta xmpNote:HasExtendedXMP=\"" + kGuid + "\"/>";
  const std::string element = "<x><xmpNote:HasExtendedXMP>" + kGuid + "</xmpNote:HasExtendedXMP></x>";
  // With the default limit the cases with wrapping numbers would already fail for size, before the
  // arithmetic they are about.
  const uint32_t kMax = UINT32_MAX;
  struct Case {
    const char* label;
    std::vector<Bytes> segments;
    std::string xmp;      // expected on success
    // Empty if the read should succeed. A text ending in ": " gets the file path appended before
    // the comparison.
    std::string failure;  // expected message otherwise
    uint32_t limit = kLimit;
  };
  // A refused row is meant to break one rule, as its message names the first check that fails. In
  // "overlap", abcd covers bytes 0 to 3 and def starts at 3 again. In "wrapping total", the
  // 70-byte packet plus 4294967280 would wrap to 54 in 32 bits. In "above the limit", 70 + 100 =
  // 170 exceeds 120.
  const Case cases[] = {
      {"standard only", {StandardXmp("<x/>")}, "<x/>", ""},
      {"three pieces out of order",
       {ExtendedXmp(kGuid, 9, 6, "ghi"), StandardXmp(attribute), ExtendedXmp(kGuid, 9, 0, "abc"), ExtendedXmp(kGuid, 9, 3, "def")},
       attribute + "abcdefghi", ""},
      {"element form", {StandardXmp(element), ExtendedXmp(kGuid, 3, 0, "abc")}, element + "abc", ""},
      {"two standard packets", {StandardXmp("<a/>"), StandardXmp("<b/>")}, "", "XMP extraction failed: invalid multiple standard XMP segments\n"},
      {"missing middle piece", {StandardXmp(attribute), ExtendedXmp(kGuid, 9, 0, "abc"), ExtendedXmp(kGuid, 9, 6, "ghi")},
       "", "XMP extraction failed: missing extended XMP segments\n"},
      {"empty piece", {StandardXmp(attribute), ExtendedXmp(kGuid, 9, 0, "abc"), ExtendedXmp(kGuid, 9, 6, "ghi"), ExtendedXmp(kGuid, 9, 6, "")},
       "", "XMP extraction failed: invalid extended XMP segment size or offset\n"},
      {"truncated piece", {StandardXmp(attribute), WithoutLastByte(ExtendedXmp(kGuid, 9, 0, ""))},
       "", "XMP extraction failed: truncated extended XMP segment\n"},
      {"mismatch after a piece too few", {StandardXmp(attribute), ExtendedXmp(kGuid, 9, 0, "abc"), ExtendedXmp(kGuid, 8, 3, "def")},
       "", "XMP extraction failed: extended XMP total size mismatch\n"},
      {"overlap", {StandardXmp(attribute), ExtendedXmp(kGuid, 6, 0, "abcd"), ExtendedXmp(kGuid, 6, 3, "def")}, "", "XMP extraction failed: overlapping extended XMP segments\n"},
      {"no standard packet", {ExtendedXmp(kGuid, 3, 0, "abc")}, "", "XMP extraction failed: extended XMP segment found, missing standard XMP segment\n"},
      {"GUID not hexadecimal", {StandardXmp(attribute), ExtendedXmp("0123456789ABCDEF0123456789ABCDEG", 3, 0, "abc")}, "", "XMP extraction failed: invalid XMP segment GUID\n"},
      {"GUID differs between pieces", {StandardXmp(attribute), ExtendedXmp(kGuid, 6, 0, "abc"), ExtendedXmp("F123456789ABCDEF0123456789ABCDEF", 6, 3, "def")},
       "", "XMP extraction failed: extended XMP segment GUID mismatch\n"},
      {"total differs between pieces", {StandardXmp(attribute), ExtendedXmp(kGuid, 6, 0, "abc"), ExtendedXmp(kGuid, 7, 3, "def")}, "", "XMP extraction failed: extended XMP total size mismatch\n"},
      {"standard packet names another GUID", {StandardXmp("<x xmpNote:HasExtendedXMP=\"F123456789ABCDEF0123456789ABCDEF\"/>"), ExtendedXmp(kGuid, 3, 0, "abc")},
       "", "XMP extraction failed: standard and extended XMP GUID mismatch\n"},
      {"piece beyond the total", {StandardXmp(attribute), ExtendedXmp(kGuid, 4, 2, "abc")}, "", "XMP extraction failed: invalid extended XMP segment size or offset\n"},
      // offset + length wraps to 1 in 32 bits; must not be taken as fitting.
      {"wrapping offset", {StandardXmp(attribute), ExtendedXmp(kGuid, 100, 0xFFFFFFFF, "ab")}, "", "XMP extraction failed: invalid extended XMP segment size or offset\n", kMax},
      // full + standard wraps in 32 bits; must be seen as too large.
      {"wrapping total", {StandardXmp(attribute), ExtendedXmp(kGuid, 0xFFFFFFF0, 0, "ab")}, "",
       "XMP extraction failed: total XMP size is too large (" + std::to_string(attribute.size()) + " + 4294967280 > 4294967295 bytes): ", kMax},
      // One small segment claiming 4 GB: refused before anything of that size is allocated.
      {"huge total, few bytes", {StandardXmp(attribute), ExtendedXmp(kGuid, 0xF0000000, 0, "ab")}, "", "XMP extraction failed: missing extended XMP segments\n", kMax},
      {"above the limit", {StandardXmp(attribute), ExtendedXmp(kGuid, 100, 0, "ab")}, "",
       "XMP extraction failed: total XMP size is too large (" + std::to_string(attribute.size()) + " + 100 > 120 bytes): ", 120},
  };
  ScratchDir dir;
  const std::string path = dir.Path("xmp.jpg");
  // 64 pixels pass even the limit of 120, so that row fails because of its XMP and not its
  // dimensions.
  const Bytes base = MakeJpeg(8, 8, 3);  // few enough pixels for the smallest limit below
  for (const Case& c : cases) {
    std::vector<JpegMarker> markers;
    for (const Bytes& segment : c.segments) markers.push_back({0xE1, segment});
    WriteFile(path, InsertSegments(base, markers));
    ImagePtr image = NewReadTarget();
    ReadOptions options;
    options.limit = c.limit;
    const Outcome outcome = Read(path, image.get(), options);
    if (c.failure.empty()) {
      ASSERT_TRUE(outcome.ok) << c.label << ": " << outcome.output.err;
      // The result is the standard packet followed directly by the joined pieces, with nothing
      // between them.
      EXPECT_EQ(std::string(image->xmp.data, image->xmp.data + image->xmp.size), c.xmp) << c.label;
    } else {
      EXPECT_FALSE(outcome.ok) << c.label;
      const std::string expected = c.failure.ends_with(": ") ? c.failure + path + "\n" : c.failure;
      EXPECT_EQ(outcome.output.err, expected) << c.label;
    }
  }
}

// Takes the reader through a cut file, a false frame size, broken ICC chunks, an empty file and a
// missing one. Broken pixels or headers fail the read, while a broken profile is merely left out.
TEST(AvifIoJpegRead, HostileFilesFailCleanly) {
  ScratchDir dir;
  const std::string path = dir.Path("bad.jpg");
  const Bytes good = MakeJpeg(64, 64, 3);
  ImagePtr image = NewReadTarget();

  WriteFile(path, Bytes(good.begin(), good.begin() + 40));  // cut inside the tables
  EXPECT_FALSE(Read(path, image.get()).ok);

  // A frame header claiming 65000 x 65000 pixels.
  Bytes huge = good;
  // Looks for the baseline frame header, FF C0. After the marker come two length bytes and the
  // precision, so the height is at i + 5 and the width at i + 7. The loop bound keeps these writes
  // inside the buffer.
  for (size_t i = 2; i + 9 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      // 0xFDE8 is 65000. The product, 4225000000, still fits 32 unsigned bits but is far above the
      // limit of 268435456.
      huge[i + 5] = 0xFD;
      huge[i + 6] = 0xE8;
      huge[i + 7] = 0xFD;
      huge[i + 8] = 0xE8;
      break;
    }
  }
  WriteFile(path, huge);
  image = NewReadTarget();
  const Outcome outcome = Read(path, image.get());
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.output.err, "Too big JPEG dimensions (65000 x 65000 > 268435456 px): " + path + "\n");

  // Inconsistent ICC chunks are no profile at all.
  const Bytes chunkOneOfTwo = ToBytes(std::string("ICC_PROFILE\0\x01\x02xyz", 17));
  // Chunk numbers start at 1, so 0 is invalid; the chunk before it claims to be the first of two,
  // and the second never comes.
  const Bytes chunkZero = ToBytes(std::string("ICC_PROFILE\0\x00\x01xyz", 17));
  for (const Bytes& chunk : {chunkOneOfTwo, chunkZero}) {
    WriteFile(path, InsertSegments(good, {{0xE2, chunk}}));
    image = NewReadTarget();
    // The pixels are intact, so the read succeeds without a profile.
    EXPECT_TRUE(Read(path, image.get()).ok);
    EXPECT_EQ(image->icc.size, 0u);
  }

  WriteFile(path, std::string());
  EXPECT_FALSE(Read(path, image.get()).ok);
  const Outcome missing = Read(dir.Path("missing.jpg"), image.get());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.output.err, "Can't open JPEG file for read: " + dir.Path("missing.jpg") + "\n");
}

// A 4:4:4 8-bit image whose RGB conversion is a known pattern.
ImagePtr PatternImage(uint32_t w, uint32_t h) {
  // Y grows from left to right, from 40 to below 210, and V from top to bottom, from 90 to below
  // 160, while U stays neutral. The image therefore varies along both axes, and a swap or a flip
  // changes it.
  ImagePtr image = NewImage(w, h, 8, AVIF_PIXEL_FORMAT_YUV444, false);
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      SetSample(image.get(), AVIF_CHAN_Y, x, y, 40 + (x * 170) / w);
      SetSample(image.get(), AVIF_CHAN_U, x, y, 128);
      SetSample(image.get(), AVIF_CHAN_V, x, y, 90 + (y * 70) / h);
    }
  }
  return image;
}

// A JPEG segment holds at most 65533 bytes after its length field, so larger metadata has to be
// divided. ICC has numbered chunks for this, Exif simply runs on into the next segment, and XMP
// must fit into one.
TEST(AvifIoJpegWrite, SplitsIccAndExifIntoSegments) {
  ScratchDir dir;
  const std::string path = dir.Path("meta.jpg");
  ImagePtr image = PatternImage(32, 24);
  Bytes icc(70000);
  // The pattern shifts between chunks: the second starts at byte 65519 with the value 137, the
  // first with 0. Chunks joined in the wrong order would show.
  for (size_t i = 0; i < icc.size(); ++i) icc[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(avifImageSetProfileICC(image.get(), icc.data(), icc.size()), AVIF_RESULT_OK);
  const Bytes exif = MakeExif(6, 70000);
  // Sets the bytes only, without deriving irot as avifImageSetMetadataExif does. The pixels are
  // thus written unturned, and the tag in the file must still become 1.
  ASSERT_EQ(avifRWDataSet(&image->exif, exif.data(), exif.size()), AVIF_RESULT_OK);
  // The largest XMP packet that still fits its one segment (padding is allowed inside a packet).
  std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                    "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/jpeg</dc:format>"
                    "</rdf:Description></rdf:RDF></x:xmpmeta>";
  // 65533 less the 29-byte header leaves 65502 bytes for the packet.
  xmp.resize(65502, ' ');
  ASSERT_EQ(avifImageSetMetadataXMP(image.get(), reinterpret_cast<const uint8_t*>(xmp.data()), xmp.size()), AVIF_RESULT_OK);
  const Outcome outcome = Write(path, image.get());
  ASSERT_TRUE(outcome.ok) << outcome.output.err;
  EXPECT_EQ(outcome.output.out, "Wrote JPEG: " + path + "\n");
  EXPECT_EQ(outcome.output.err, "");

  std::vector<std::pair<size_t, std::string>> app;
  for (const JpegMarker& segment : JpegSegments(ReadFile(path))) {
    if (segment.marker == 0xE2) {
      // Bytes 12 and 13 are the chunk number and the chunk count, right after the name and its
      // zero.
      app.push_back({segment.data.size(), "ICC " + std::to_string(segment.data[12]) + "/" + std::to_string(segment.data[13])});
    } else if (segment.marker == 0xE1) {
      const bool isExif = memcmp(segment.data.data(), "Exif\0\0", 6) == 0;
      const bool isXmp = memcmp(segment.data.data(), "http://ns.adobe.com/xap/1.0/\0", 29) == 0;
      // The second Exif piece has no header of its own, so it can only be recognised as neither
      // Exif nor XMP.
      app.push_back({segment.data.size(), isExif ? "Exif" : isXmp ? "XMP" : "rest"});
    }
  }
  // An ICC chunk carries 65533 - 14 = 65519 bytes, which leaves 4481 of the 70000 for the second.
  // Exif is 70006 bytes with its header, so 4473 are left over. The order of the segments is
  // checked too.
  const std::vector<std::pair<size_t, std::string>> expected = {
      {65519 + 14, "ICC 1/2"}, {4481 + 14, "ICC 2/2"}, {65533, "Exif"}, {70000 + 6 - 65533, "rest"}, {29 + 65502, "XMP"}};
  EXPECT_EQ(app, expected);

  // Read back: the whole profile, only the first Exif piece, with orientation 1, and the XMP.
  ImagePtr back = NewReadTarget();
  ASSERT_TRUE(Read(path, back.get()).ok);
  EXPECT_EQ(Bytes(back->icc.data, back->icc.data + back->icc.size), icc);
  // The continuation lacks the Exif header, so the reader passes over it instead of refusing the
  // file for a second Exif segment. What arrives is the first piece without its 6 header bytes.
  EXPECT_EQ(back->exif.size, 65533u - 6);
  EXPECT_EQ(ExifOrientation(back->exif.data, back->exif.size), 1);
  EXPECT_EQ(std::string(back->xmp.data, back->xmp.data + back->xmp.size), xmp);

  if (ToolAvailable("exiftool")) {
    const std::string extracted = dir.Path("extracted.icc");
    RunTool("exiftool -b -ICC_Profile " + path + " > " + extracted);
    EXPECT_EQ(ReadFile(extracted), icc);
    // With -n the orientation is printed as its number, not as a description.
    EXPECT_EQ(RunTool("exiftool -s -s -s -n -Orientation " + path), "1\n");
    EXPECT_EQ(RunTool("exiftool -s -s -s -XMP-dc:Format " + path), "image/jpeg\n");
  }
}

// Metadata that is too large costs a warning but not the file: the pixels are still written. A
// part of a profile or packet would be unusable, so each is dropped whole.
TEST(AvifIoJpegWrite, DropsMetadataThatCannotBeStored) {
  ScratchDir dir;
  const std::string path = dir.Path("drop.jpg");
  ImagePtr image = PatternImage(16, 16);
  const std::string xmp(65503, 'x');  // one byte beyond what one segment holds
  ASSERT_EQ(avifImageSetMetadataXMP(image.get(), reinterpret_cast<const uint8_t*>(xmp.data()), xmp.size()), AVIF_RESULT_OK);
  // One byte more than 255 chunks can number.
  const Bytes icc(255 * 65519 + 1, 0x42);
  // The chunk count is a single byte, so 255 chunks of 65519 bytes, 16707345 in all, are the
  // largest profile that fits.
  ASSERT_EQ(avifImageSetProfileICC(image.get(), icc.data(), icc.size()), AVIF_RESULT_OK);
  const Outcome outcome = Write(path, image.get());
  ASSERT_TRUE(outcome.ok);
  // Both warnings are expected, in the order in which the two are handled.
  EXPECT_EQ(outcome.output.err,
            "Warning writing JPEG metadata: ICC profile is too big and was dropped\n"
            "Warning writing JPEG metadata: XMP payload is too big and was dropped\n");
  for (const JpegMarker& segment : JpegSegments(ReadFile(path))) {
    // Neither marker may appear at all, so not even a first piece was written before the size was
    // noticed.
    EXPECT_NE(segment.marker, 0xE2);
    EXPECT_NE(segment.marker, 0xE1);
  }
}

TEST(AvifIoJpegWrite, IccLengthNearFourGigabytesIsDroppedNotWrapped) {
  // Rounding 0xFFFFFFFF bytes up to whole chunks passes 32 bits; the count must not wrap to a
  // small number, and none of the (here absent) profile bytes may be read.
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The output goes to memory that libjpeg allocates, as the buffer passed in is null; the test
  // has to free it.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = 1;
  cinfo.image_height = 1;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  // Markers such as ICC chunks can be written only after compression has started and before the
  // first row of pixels.
  jpeg_start_compress(&cinfo, TRUE);
  const JOCTET profile[16] = {};
  StartCapture();
  // In 32 bits, 0xFFFFFFFF + 65518 wraps to 65517, and divided by 65519 that gives 0 chunks, which
  // would pass a check against 255. The true count is 65554. The array has 16 bytes, so copying
  // even one full chunk would read past its end.
  EXPECT_FALSE(write_icc_profile(&cinfo, profile, 0xFFFFFFFFu));
  EXPECT_EQ(StopCapture().err, "Warning writing JPEG metadata: ICC profile is too big and was dropped\n");
  // No row was ever written, so the compression is abandoned here; jpeg_finish_compress would
  // report missing rows as an error.
  jpeg_destroy_compress(&cinfo);
  free(buffer);
}

// JPEG has no irot property, so the writer has to turn the pixels themselves and reset the tag.
// The result is compared with a picture drawn directly in its final position.
TEST(AvifIoJpegWrite, WritesOrientedPixels) {
  if (!ToolAvailable("compare")) GTEST_SKIP() << "ImageMagick missing";
  ScratchDir dir;
  // 3x2 pixels, bright at the top left only; irot 3 and Exif orientation 6 agree (90 degrees
  // clockwise for display), so the written file is 2x3 bright at the top right.
  ImagePtr image = NewImage(48, 32, 8, AVIF_PIXEL_FORMAT_YUV444, false);
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 48; ++x) {
      // Each of the 3x2 "pixels" is a block of 16 x 16 samples, whose edges fall on JPEG's 8 x 8
      // blocks, so compression barely blurs them.
      SetSample(image.get(), AVIF_CHAN_Y, x, y, x < 16 && y < 16 ? 235 : 20);
      SetSample(image.get(), AVIF_CHAN_U, x, y, 128);
      SetSample(image.get(), AVIF_CHAN_V, x, y, 128);
    }
  }
  const Bytes exif = MakeExif(6);
  // This setter also derives irot from the orientation in the payload, which the next assertion
  // confirms.
  ASSERT_EQ(avifImageSetMetadataExif(image.get(), exif.data(), exif.size()), AVIF_RESULT_OK);
  ASSERT_EQ(image->irot.angle, 3);
  const std::string path = dir.Path("rotated.jpg");
  ASSERT_TRUE(Write(path, image.get(), 100).ok);

  const std::string reference = dir.Path("reference.pgm");
  std::string pgm = "P5\n32 48\n255\n";
  for (uint32_t y = 0; y < 48; ++y) {
    // A clockwise quarter turn moves (x, y) to (31 - y, x), so the bright block at x and y below
    // 16 lands at x from 16 to 31 and y below 16.
    for (uint32_t x = 0; x < 32; ++x) pgm += static_cast<char>(x >= 16 && y < 16 ? 235 : 20);
  }
  WriteFile(reference, pgm);
  EXPECT_EQ(RunTool("identify -format %wx%h " + path), "32x48");
  // compare prints its metric on stderr, hence the redirection; null: discards the difference
  // image.
  const std::string metric = RunTool("compare -metric MAE " + path + " " + reference + " null: 2>&1");
  // The text has the form "absolute (normalized)", and the part in brackets runs from 0 to 1
  // whatever the sample depth.
  const double normalized = std::atof(metric.substr(metric.find('(') + 1).c_str());
  // Compression alone stays below this. A bright block in the wrong corner makes two of the six
  // blocks differ by 215 of 255, a mean of about 0.28.
  EXPECT_LT(normalized, 0.02) << metric;
  if (ToolAvailable("exiftool")) {
    // The turn is already in the pixels, so a tag still saying 6 would make viewers turn them
    // again.
    EXPECT_EQ(RunTool("exiftool -s -s -s -n -Orientation " + path), "1\n");
  }
}

// A gray source has to become a one-component JPEG rather than three components with neutral
// chroma. The 10-bit depth and the alpha plane have no place in this JPEG and must not make the
// write fail.
TEST(AvifIoJpegWrite, GrayImagesHaveOneComponent) {
  ScratchDir dir;
  const std::string path = dir.Path("gray.jpg");
  ImagePtr image = NewImage(20, 10, 10, AVIF_PIXEL_FORMAT_YUV400, true);
  ASSERT_TRUE(Write(path, image.get()).ok);
  for (const JpegMarker& segment : JpegSegments(ReadFile(path))) {
    if (segment.marker == 0xC0) {
      // The frame header data holds one byte of precision and two each of height and width, so the
      // component count is at index 5.
      EXPECT_EQ(segment.data[5], 1);  // component count
    }
  }
  ImagePtr back = NewReadTarget();
  ASSERT_TRUE(Read(path, back.get()).ok);
  EXPECT_EQ(back->yuvFormat, AVIF_PIXEL_FORMAT_YUV400);
  EXPECT_EQ(back->alphaPlane, nullptr);
}

// Writing to /dev/full fails as if the disk had no space left. A small file can sit in the
// stream's buffer until it is flushed, so a writer that ignored the result of the flush would
// report success.
TEST(AvifIoJpegWrite, FailedFlushIsAFailedWrite) {
  ImagePtr image = PatternImage(64, 64);
  const Outcome outcome = Write("/dev/full", image.get());
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.output.out.find("Wrote JPEG"), std::string::npos);
}

// libjpeg reports this error from inside its own calls, so the writer has to recover there and
// still clean up. After a failed write nothing may remain under the requested name, where it could
// pass for a finished image.
TEST(AvifIoJpegWrite, LibraryErrorLeavesNoFileBehind) {
  // libjpeg refuses widths above 65500 only once compression has started.
  ScratchDir dir;
  ImagePtr image = NewImage(65501, 1, 8, AVIF_PIXEL_FORMAT_YUV444, false);
  const std::string path = dir.Path("wide.jpg");
  const Outcome outcome = Write(path, image.get());
  EXPECT_FALSE(outcome.ok);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace avif_io_test
