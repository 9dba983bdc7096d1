// PNG reading (colour chunks, generated profiles, Exif and XMP in their several forms) and
// writing (chunks by image kind, metadata, transforms), judged by the file's bytes, exiftool and
// ImageMagick.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "avif/io/icc_generate.h"
#include "avif/io/png_io.h"
#include "avif/io/png_read_detail.h"
#include "avif/io/tests/test_support.h"

namespace avif_io_test {
namespace {

// Exercises avifPNGRead and avifPNGWrite through small helpers and tables of cases. Read and Write
// wrap the two calls and return the result together with whatever was printed, so a case can check
// both the outcome and the exact message. The chunk builders produce the payload bytes of single
// PNG chunks; MakePng assembles them into a file that is written to a scratch directory and read
// from there. Writer tests go the other way: they fill an avifImage, write it, then inspect the
// chunks, read the file back or hand it to an external tool. Tests that depend on such a tool skip
// themselves when it is absent.
constexpr uint32_t kLimit = 1u << 28;

// Holds the return value of one call and the standard output and error captured while it ran.
// Keeping both lets a failed assertion print the reader's or writer's own message.
struct Outcome {
  bool ok;
  Captured output;
};

// Captures only for the duration of the call, so messages from one read cannot leak into the next
// outcome. The defaults ask for automatic choices: no fixed pixel format, depth 0 for the depth
// the reader picks, and a pixel limit far above the sizes used here. Pass pngDepth to learn the
// depth stored in the file, which may differ from image->depth.
Outcome Read(const std::string& path, avifImage* image, avifPixelFormat format = AVIF_PIXEL_FORMAT_NONE,
             uint32_t depth = 0, uint32_t* pngDepth = nullptr, uint32_t limit = kLimit) {
  StartCapture();
  const bool ok = avifPNGRead(path.c_str(), image, format, depth, AVIF_CHROMA_DOWNSAMPLING_AUTOMATIC,
                              false, false, false, limit, pngDepth);
  return {ok, StopCapture()};
}

// Depth 0 leaves the PNG depth to the writer. The capture brackets the call just as in Read, so
// the message printed on success can be checked as well as the errors.
Outcome Write(const std::string& path, const avifImage* image, uint32_t depth = 0) {
  StartCapture();
  const bool ok = avifPNGWrite(path.c_str(), image, depth, AVIF_CHROMA_UPSAMPLING_AUTOMATIC, -1);
  return {ok, StopCapture()};
}

// PNG stores its integers most significant byte first, whatever the host order. For example 45455
// is 0xB18F and becomes 00 00 B1 8F.
Bytes U32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// cHRM data from chromaticities (white, red, green, blue) as PNG stores them (x 100000).
Bytes Chrm(std::initializer_list<double> values) {
  Bytes data;
  for (double v : values) {
    // Adding 0.5 rounds to the nearest integer. Without it a product such as 0.3127 * 100000 could
    // land just under 31270 and be truncated to 31269.
    const Bytes part = U32(static_cast<uint32_t>(v * 100000 + 0.5));
    data.insert(data.end(), part.begin(), part.end());
  }
  return data;
}

// Builds an iCCP payload: profile name, null terminator, compression method 0, then the zlib
// stream. compressBound gives the largest size the stream can need; compress overwrites size with
// the real length, and the buffer is cut to it so that no padding follows the stream. The explicit
// length 6 keeps the two null bytes, which a plain string literal conversion would drop.
Bytes Iccp(const avifRWData& profile) {
  uLongf size = compressBound(profile.size);
  Bytes compressed(size);
  compress(compressed.data(), &size, profile.data, profile.size);
  compressed.resize(size);
  return Concat({ToBytes(std::string("name\0\0", 6)), compressed});
}

Bytes Text(const std::string& key, const std::string& text) { return ToBytes(key + std::string(1, '\0') + text); }
// Same compression steps as Iccp. The two null bytes after the keyword are its terminator and
// compression method 0.
Bytes Ztxt(const std::string& key, const std::string& text) {
  uLongf size = compressBound(text.size());
  Bytes compressed(size);
  compress(compressed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
  compressed.resize(size);
  return Concat({ToBytes(key + std::string(2, '\0')), compressed});
}
// The five zero bytes are, in order, the keyword's terminator, compression flag 0 (not
// compressed), the compression method, and the terminators of an empty language tag and an empty
// translated keyword. The text follows directly.
Bytes Itxt(const std::string& key, const std::string& text) {
  return ToBytes(key + std::string("\0\0\0\0\0", 5) + text);
}

// "Raw profile type ..." text for a payload.
std::string RawProfile(const std::string& name, const Bytes& payload) {
  static const char kHex[] = "0123456789abcdef";
  std::string text = "\n" + name + "\n" + std::to_string(payload.size()) + "\n";
  for (size_t i = 0; i < payload.size(); ++i) {
    text += kHex[payload[i] >> 4];
    text += kHex[payload[i] & 15];
    // Breaks the hex after 36 bytes, that is 72 digits, so longer payloads make the decoder skip
    // newlines between digits.
    if (i % 36 == 35) text += "\n";
  }
  return text + "\n";
}

// Owns an avifRWData for the length of a scope. The destructor frees it even when a failed ASSERT
// returns from the test early.
struct Rw {
  avifRWData data = {nullptr, 0};
  ~Rw() { avifRWDataFree(&data); }
};

TEST(AvifIoPngRead, LayoutsAndDepths) {
  ScratchDir dir;
  const std::string path = dir.Path("in.png");
  struct Case {
    const char* label;
    Bytes png;
    avifPixelFormat format;
    uint32_t depth, pngDepth;
    bool alpha;
  };
  // Two palette entries, red and blue. The palette case pairs them with tRNS alphas 128 and 255,
  // and the presence of tRNS is what must produce an alpha plane although colour type 3 has no
  // alpha channel of its own.
  const Bytes palette = {255, 0, 0, 0, 0, 255};
  const Case cases[] = {
      {"palette with tRNS", MakePng(2, 2, 8, 3, {0, 1, 1, 0}, {{"PLTE", palette}, {"tRNS", {128, 255}}}), AVIF_PIXEL_FORMAT_YUV444, 8, 8, true},
      {"1-bit gray", MakePng(8, 2, 1, 0, {0xAA, 0x55}), AVIF_PIXEL_FORMAT_YUV400, 8, 8, false},
      {"16-bit RGB", MakePng(2, 1, 16, 2, Bytes(12, 0x80)), AVIF_PIXEL_FORMAT_YUV444, 12, 16, false},
      {"gray with alpha", MakePng(2, 1, 8, 4, {10, 255, 20, 128}), AVIF_PIXEL_FORMAT_YUV400, 8, 8, true},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.png);
    ImagePtr image = NewReadTarget();
    uint32_t pngDepth = 0;
    // The file's depth and the image's depth are checked separately because they can differ: the
    // 16-bit file reports pngDepth 16 while the image is stored at 12 bits, and the 1-bit file
    // reports 8 for both.
    const Outcome outcome = Read(path, image.get(), AVIF_PIXEL_FORMAT_NONE, 0, &pngDepth);
    ASSERT_TRUE(outcome.ok) << c.label << ": " << outcome.output.err;
    EXPECT_EQ(image->yuvFormat, c.format) << c.label;
    EXPECT_EQ(image->depth, c.depth) << c.label;
    EXPECT_EQ(pngDepth, c.pngDepth) << c.label;
    EXPECT_EQ(image->alphaPlane != nullptr, c.alpha) << c.label;
  }
  // The 1-bit samples expand to full-range 8-bit values.
  WriteFile(path, cases[1].png);
  ImagePtr image = NewReadTarget();
  ASSERT_TRUE(Read(path, image.get()).ok);
  EXPECT_EQ(Sample(image.get(), AVIF_CHAN_Y, 0, 0), 255u);
  EXPECT_EQ(Sample(image.get(), AVIF_CHAN_Y, 1, 0), 0u);
}

TEST(AvifIoPngRead, ColorDescription) {
  Rw rgbIcc, grayIcc;
  // Ordered red, green, blue, white as x, y pairs, so &bt709[6] is the white point that the gray
  // profile needs. The cHRM lists below start with white instead, as the chunk requires.
  const float bt709[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};
  ASSERT_TRUE(avifGenerateRGBICC(&rgbIcc.data, 2.2f, bt709));
  ASSERT_TRUE(avifGenerateGrayICC(&grayIcc.data, 2.2f, &bt709[6]));
  const Bytes rgbRows(6, 100);
  const Bytes bt709Chrm = Chrm({0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06});
  // Each primary is moved by 0.01 or 0.02 from BT.709 while the white point stays, which is enough
  // that the reader must not match it to a known set of primaries.
  const Bytes oddChrm = Chrm({0.3127, 0.3290, 0.66, 0.32, 0.29, 0.61, 0.16, 0.05});
  const std::string info = "INFO: legacy PNG color space information found in file ";
  struct Case {
    const char* label;
    Bytes png;
    avifColorPrimaries primaries;
    avifTransferCharacteristics transfer;
    size_t iccSize;
    std::string err;  // a prefix of standard error, or empty
  };
  // The cases fix the order of precedence. cICP beats iCCP, leaving no profile; iCCP beats sRGB,
  // leaving the code points unspecified. A gAMA of 45455 is 1/2.2 scaled by 100000 and, with
  // BT.709 primaries, maps to the BT470M transfer. Where gAMA or cHRM match nothing known, the
  // reader generates a profile and prints an INFO line: 376 bytes for colour, 275 for gray, the
  // same sizes as the profiles generated above.
  const Case cases[] = {
      {"nothing", MakePng(2, 1, 8, 2, rgbRows), AVIF_COLOR_PRIMARIES_UNSPECIFIED, AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED, 0, ""},
      {"sRGB", MakePng(2, 1, 8, 2, rgbRows, {{"sRGB", {0}}}), AVIF_COLOR_PRIMARIES_BT709, AVIF_TRANSFER_CHARACTERISTICS_SRGB, 0, ""},
      {"iCCP and sRGB", MakePng(2, 1, 8, 2, rgbRows, {{"iCCP", Iccp(rgbIcc.data)}, {"sRGB", {0}}}), AVIF_COLOR_PRIMARIES_UNSPECIFIED, AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED, 376, ""},
      {"cICP and iCCP", MakePng(2, 1, 8, 2, rgbRows, {{"cICP", {9, 16, 0, 1}}, {"iCCP", Iccp(rgbIcc.data)}}), AVIF_COLOR_PRIMARIES_BT2020, AVIF_TRANSFER_CHARACTERISTICS_PQ, 0, ""},
      {"gAMA and BT.709 cHRM", MakePng(2, 1, 8, 2, rgbRows, {{"gAMA", U32(45455)}, {"cHRM", bt709Chrm}}), AVIF_COLOR_PRIMARIES_BT709, AVIF_TRANSFER_CHARACTERISTICS_BT470M, 0, ""},
      {"gAMA and odd cHRM", MakePng(2, 1, 8, 2, rgbRows, {{"gAMA", U32(45455)}, {"cHRM", oddChrm}}), AVIF_COLOR_PRIMARIES_UNSPECIFIED, AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED, 376, info},
      {"odd gAMA alone", MakePng(2, 1, 8, 2, rgbRows, {{"gAMA", U32(60000)}}), AVIF_COLOR_PRIMARIES_UNSPECIFIED, AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED, 376, info},
      {"gray, odd gAMA", MakePng(2, 1, 8, 0, {1, 2}, {{"gAMA", U32(60000)}}), AVIF_COLOR_PRIMARIES_UNSPECIFIED, AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED, 275, info},
      {"gray iCCP", MakePng(2, 1, 8, 0, {1, 2}, {{"iCCP", Iccp(grayIcc.data)}}), AVIF_COLOR_PRIMARIES_UNSPECIFIED, AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED, 275, ""},
  };
  ScratchDir dir;
  const std::string path = dir.Path("color.png");
  for (const Case& c : cases) {
    WriteFile(path, c.png);
    ImagePtr image = NewReadTarget();
    // Clears the code points first, so that the values checked afterwards were set by the reader
    // and are not left over from the target's defaults.
    image->colorPrimaries = AVIF_COLOR_PRIMARIES_UNSPECIFIED;
    image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED;
    const Outcome outcome = Read(path, image.get());
    ASSERT_TRUE(outcome.ok) << c.label << ": " << outcome.output.err;
    EXPECT_EQ(image->colorPrimaries, c.primaries) << c.label;
    EXPECT_EQ(image->transferCharacteristics, c.transfer) << c.label;
    EXPECT_EQ(image->icc.size, c.iccSize) << c.label;
    // Holds for the cICP case too, whose matrix byte is 0: that byte describes the RGB samples in
    // the PNG and must not replace the matrix chosen for the YUV image.
    EXPECT_EQ(image->matrixCoefficients, AVIF_MATRIX_COEFFICIENTS_BT601) << c.label;
    if (c.err.empty()) {
      EXPECT_EQ(outcome.output.err, "") << c.label;
    } else {
      EXPECT_EQ(outcome.output.err.substr(0, c.err.size()), c.err) << c.label;
    }
  }

  // A gray profile cannot describe colour output, nor a colour profile gray output.
  auto find = [&](const std::string& label) {
    for (const Case& c : cases) {
      if (label == c.label) return c.png;
    }
    return Bytes();
  };
  WriteFile(path, find("gray iCCP"));
  ImagePtr image = NewReadTarget();
  // Forces colour output from a gray PNG. The same file is read successfully above with no format
  // requested, so the mismatch with the requested format is what makes this fail.
  Outcome outcome = Read(path, image.get(), AVIF_PIXEL_FORMAT_YUV444);
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.output.err.find("gray ICC profile which is incompatible"), std::string::npos);
  WriteFile(path, find("iCCP and sRGB"));
  image = NewReadTarget();
  outcome = Read(path, image.get(), AVIF_PIXEL_FORMAT_YUV400);
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.output.err.find("color ICC profile which is incompatible"), std::string::npos);
}

TEST(AvifIoPngRead, CicpThroughTheUnknownChunkCallback) {
  // libpng here knows cICP itself, so the callback is driven directly.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  ASSERT_NE(png, nullptr);
  ImagePtr image = NewReadTarget();
  avifPNGReadContext context = {image.get(), 0};
  // The callback receives only the png struct and the chunk. Registering it stores the context
  // pointer in png, which is how the direct call below gets at the image and the cicpSeen flag.
  png_set_read_user_chunk_fn(png, &context, avifPNGReadUnknownChunk);
  // Primaries 9 and transfer 16 are accepted. Matrix 1 and range 0 are deliberately not the
  // expected 0 and 1, so that both warnings appear while the chunk still counts as handled.
  png_byte data[4] = {9, 16, 1, 0};
  png_unknown_chunk chunk;
  memset(&chunk, 0, sizeof(chunk));
  memcpy(chunk.name, "cICP", 5);
  chunk.data = data;
  chunk.size = 4;
  StartCapture();
  EXPECT_EQ(avifPNGReadUnknownChunk(png, &chunk), 1);
  const Captured captured = StopCapture();
  EXPECT_EQ(context.cicpSeen, 1);
  EXPECT_EQ(image->colorPrimaries, AVIF_COLOR_PRIMARIES_BT2020);
  EXPECT_EQ(image->transferCharacteristics, AVIF_TRANSFER_CHARACTERISTICS_PQ);
  EXPECT_EQ(captured.err,
            "Warning: Unsupported PNG CICP matrix coefficients value 1. Expected to be 0.\n"
            "Warning: Unsupported PNG CICP full range flag value 0. Expected to be 1.\n");
  // libpng takes a positive result as handled and 0 as not recognised. A cICP chunk of the wrong
  // size gets 0, and so does another name once the size is back to 4, which isolates the name as
  // the reason.
  chunk.size = 3;
  EXPECT_EQ(avifPNGReadUnknownChunk(png, &chunk), 0);
  memcpy(chunk.name, "abCd", 5);
  chunk.size = 4;
  EXPECT_EQ(avifPNGReadUnknownChunk(png, &chunk), 0);
  png_destroy_read_struct(&png, nullptr, nullptr);
}

TEST(AvifIoPngRead, ExifAndXmpInTheirForms) {
  const Bytes exif6 = MakeExif(6);
  const Bytes exif3 = MakeExif(3);
  const std::string xmp = "<x:xmpmeta/>";
  const Bytes rows(6, 50);
  // The forms differ in their prefix: eXIf holds the bare Exif payload, while a raw profile puts
  // "Exif" and two null bytes before it. The expected result is the payload without that prefix.
  const Bytes withHeader = Concat({ToBytes(std::string("Exif\0\0", 6)), exif3});
  const Bytes xmpApp1 = Concat({ToBytes(std::string("http://ns.adobe.com/xap/1.0/\0", 29)), ToBytes(xmp)});
  struct Case {
    const char* label;
    Bytes png;
    Bytes exif;
    std::string xmp;
  };
  // Inputs carry orientation 6 or 3, yet the expected Exif is MakeExif(1), since the reader
  // rewrites the orientation in the stored payload. The two APP1 profiles differ in keyword case
  // and in payload header, and one file must yield both Exif and XMP from them. The iTXt case ends
  // its text with a null byte that must not reach image->xmp.
  const Case cases[] = {
      {"eXIf", MakePng(2, 1, 8, 2, rows, {{"eXIf", exif6}}), MakeExif(1), ""},
      {"eXIf wins over a raw profile", MakePng(2, 1, 8, 2, rows, {{"eXIf", exif6}, {"tEXt", Text("Raw profile type exif", RawProfile("exif", withHeader))}}), MakeExif(1), ""},
      {"raw exif profile", MakePng(2, 1, 8, 2, rows, {{"zTXt", Ztxt("Raw profile type exif", RawProfile("exif", withHeader))}}), MakeExif(1), ""},
      {"raw APP1 profiles", MakePng(2, 1, 8, 2, rows, {{"tEXt", Text("Raw profile type APP1", RawProfile("app1", withHeader))}, {"tEXt", Text("Raw profile type app1", RawProfile("app1", xmpApp1))}}), MakeExif(1), xmp},
      {"iTXt XMP after the image data", MakePng(2, 1, 8, 2, rows, {}, {{"iTXt", Itxt("XML:com.adobe.xmp", xmp + std::string(1, '\0'))}}), {}, xmp},
      {"raw xmp profile", MakePng(2, 1, 8, 2, rows, {{"tEXt", Text("Raw profile type xmp", RawProfile("xmp", xmpApp1))}}), {}, xmp},
  };
  ScratchDir dir;
  const std::string path = dir.Path("meta.png");
  for (const Case& c : cases) {
    WriteFile(path, c.png);
    ImagePtr image = NewReadTarget();
    const Outcome outcome = Read(path, image.get());
    ASSERT_TRUE(outcome.ok) << c.label << ": " << outcome.output.err;
    EXPECT_EQ(Bytes(image->exif.data, image->exif.data + image->exif.size), c.exif) << c.label;
    EXPECT_EQ(std::string(image->xmp.data, image->xmp.data + image->xmp.size), c.xmp) << c.label;
    // PNG Exif orientation is reset, not carried into the image's transforms.
    EXPECT_EQ(image->transformFlags, AVIF_TRANSFORM_NONE) << c.label;
  }

  // An XMP chunk with no text is an error that fails the whole read, not a file without XMP.
  WriteFile(path, MakePng(2, 1, 8, 2, rows, {{"iTXt", Itxt("XML:com.adobe.xmp", "")}}));
  ImagePtr image = NewReadTarget();
  const Outcome outcome = Read(path, image.get());
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.output.err, "XMP extraction failed: empty XML:com.adobe.xmp payload\n");
}

TEST(AvifIoPngRead, DecodesRawProfiles) {
  struct Case {
    std::string text;
    std::string failure;  // empty: decodes to 01 02 03 04
  };
  const std::string eightPairs = "00\n11\n22\n33\n44\n55\n66\n77\n";
  // The valid case shows what is tolerated: spaces before the count and newlines among the digits.
  // Length 5 is refused because 10 digits cannot fit in the 8 characters left. Length 10 gets
  // further, since eight pairs with their newlines fill 24 characters and 20 would do, and fails
  // only once 8 pairs have been decoded. Positions in the null-character message count from the
  // start of the text, those in the invalid-character message from the start of the hex data.
  const Case cases[] = {
      {"\nexif\n   4\n0102\n0304\n", ""},
      {"", "Metadata extraction failed: truncated or malformed raw profile\n"},
      {"exif\n4\n01020304", "Metadata extraction failed: truncated or malformed raw profile\n"},
      {"\nexif\n4", "Metadata extraction failed: malformed or truncated raw profile\n"},
      {std::string("\nex\0f\n4\n01020304", 16), "Metadata extraction failed: malformed raw profile, unexpected null character at 3\n"},
      {"\nexif\n4x\n01020304", "Metadata extraction failed: malformed raw profile, expected '\\n' but got '\\x78'\n"},
      {"\nexif\n0\n01020304", "Metadata extraction failed: invalid length 0\n"},
      {"\nexif\n5\n01020304", "Metadata extraction failed: invalid length 5\n"},
      {"\nexif\n2147483647\n01", "Metadata extraction failed: invalid length 2147483647\n"},
      {"\nexif\n4\n01g20304", "Metadata extraction failed: invalid character at 2\n"},
      {"\nexif\n10\n" + eightPairs, "Metadata extraction failed: expected 10 tokens but got 8\n"},
  };
  for (const Case& c : cases) {
    Rw out;
    StartCapture();
    const bool ok = avifCopyRawProfile(c.text.data(), c.text.size(), &out.data);
    const Captured captured = StopCapture();
    if (c.failure.empty()) {
      ASSERT_TRUE(ok) << captured.err;
      EXPECT_EQ(Bytes(out.data.data, out.data.data + out.data.size), Bytes({1, 2, 3, 4}));
    } else {
      EXPECT_FALSE(ok) << c.failure;
      EXPECT_EQ(captured.err, c.failure);
      // A failed decode must leave the output empty, even when some digits were valid before the
      // error.
      EXPECT_EQ(out.data.size, 0u);
    }
  }
  // A count too large for any integer saturates and is refused.
  const std::string huge = "\nexif\n99999999999999999999999\n0102";
  Rw out;
  StartCapture();
  EXPECT_FALSE(avifCopyRawProfile(huge.data(), huge.size(), &out.data));
  // rfind with position 0 tests for a prefix. The number that follows is left unchecked because
  // the saturated value depends on the integer type used for parsing.
  EXPECT_EQ(StopCapture().err.rfind("Metadata extraction failed: invalid length ", 0), 0u);
}

TEST(AvifIoPngRead, HostileFilesFailCleanly) {
  ScratchDir dir;
  const std::string path = dir.Path("bad.png");
  const Bytes good = MakePng(16, 16, 8, 2, Bytes(16 * 16 * 3, 7));
  struct Case {
    const char* label;
    Bytes png;
    std::string err;  // prefix
    uint32_t limit = kLimit;
  };
  Bytes badCrc = good;
  // Byte 29 is the first CRC byte: 8 of signature, 4 of length, 4 of type and 13 of IHDR data come
  // before it.
  badCrc[29] ^= 0xFF;  // IHDR's CRC
  // An empty err means only the failure is checked, not its text. Five bytes are fewer than the
  // 8-byte signature, whereas the GIF text is long enough to be read and then rejected. The
  // 2000000-pixel row is well under kLimit, so libpng's own width limit must stop it. The last
  // case allows 255 pixels for an image of 256, one too few.
  const Case cases[] = {
      {"cut in the image data", Bytes(good.begin(), good.begin() + 60), ""},
      {"bad header CRC", badCrc, ""},
      {"too short", Bytes(good.begin(), good.begin() + 5), "Can't read PNG header: "},
      {"not a PNG", ToBytes("GIF89a.........."), "Not a PNG: "},
      {"wider than libpng allows", MakePng(2000000, 1, 8, 0, Bytes(2000000, 0)), ""},
      {"more pixels than the caller allows", good, "Too big PNG dimensions (16 x 16 > 255 px): ", 255},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.png);
    ImagePtr image = NewReadTarget();
    const Outcome outcome = Read(path, image.get(), AVIF_PIXEL_FORMAT_NONE, 0, nullptr, c.limit);
    EXPECT_FALSE(outcome.ok) << c.label;
    if (!c.err.empty()) {
      EXPECT_EQ(outcome.output.err, c.err + path + "\n") << c.label;
    }
  }
  ImagePtr image = NewReadTarget(AVIF_RANGE_FULL, AVIF_MATRIX_COEFFICIENTS_YCGCO_RE);
  WriteFile(path, MakePng(2, 1, 16, 2, Bytes(12, 1)));
  Outcome outcome = Read(path, image.get());
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.output.err, "AVIF_MATRIX_COEFFICIENTS_YCGCO_RE cannot be used on 16 bit input because it adds two bits.\n");
  WriteFile(path, good);
  image = NewReadTarget(AVIF_RANGE_FULL, AVIF_MATRIX_COEFFICIENTS_YCGCO_RE);
  outcome = Read(path, image.get(), AVIF_PIXEL_FORMAT_NONE, 12);
  EXPECT_EQ(outcome.output.err, "Cannot request 12 bits for YCgCo-Re as it uses 2 extra bits.\n");
  image = NewReadTarget(AVIF_RANGE_FULL, AVIF_MATRIX_COEFFICIENTS_YCGCO_RE);
  ASSERT_TRUE(Read(path, image.get()).ok);
  // 8-bit input plus the two bits that YCgCo-Re adds gives 10. The same sum explains the refusals
  // above: 16-bit input would need 18 bits, and the depth for this matrix cannot be requested as
  // 12.
  EXPECT_EQ(image->depth, 10u);
}

// The IHDR bit depth and colour type of a PNG file.
std::pair<int, int> DepthAndColorType(const Bytes& png) {
  const Bytes ihdr = PngChunkData(png, "IHDR");
  return {ihdr[8], ihdr[9]};
}

TEST(AvifIoPngWrite, ColorTypeAndDepthByImage) {
  struct Case {
    avifPixelFormat format;
    uint32_t depth;
    int alpha;  // 0 none, 1 translucent, 2 opaque plane
    uint32_t requested;
    int pngDepth, colorType;
  };
  // Colour types are 0 gray, 2 RGB, 4 gray with alpha and 6 RGBA. Depths above 8 are written as 16
  // unless 8 is requested. A fully opaque alpha plane is dropped from colour images, giving type
  // 2, but kept for gray ones, giving type 4.
  const Case cases[] = {
      {AVIF_PIXEL_FORMAT_YUV444, 8, 0, 0, 8, 2},   {AVIF_PIXEL_FORMAT_YUV444, 8, 1, 0, 8, 6},
      {AVIF_PIXEL_FORMAT_YUV444, 8, 2, 0, 8, 2},   {AVIF_PIXEL_FORMAT_YUV420, 10, 0, 0, 16, 2},
      {AVIF_PIXEL_FORMAT_YUV420, 10, 1, 0, 16, 6}, {AVIF_PIXEL_FORMAT_YUV420, 10, 0, 8, 8, 2},
      {AVIF_PIXEL_FORMAT_YUV422, 8, 0, 16, 16, 2}, {AVIF_PIXEL_FORMAT_YUV400, 8, 0, 0, 8, 0},
      {AVIF_PIXEL_FORMAT_YUV400, 8, 1, 0, 8, 4},   {AVIF_PIXEL_FORMAT_YUV400, 12, 0, 0, 16, 0},
      {AVIF_PIXEL_FORMAT_YUV400, 10, 2, 0, 16, 4},
  };
  ScratchDir dir;
  const std::string path = dir.Path("out.png");
  for (const Case& c : cases) {
    ImagePtr image = NewImage(5, 3, c.depth, c.format, c.alpha != 0);
    const uint32_t maxValue = (1u << c.depth) - 1;
    for (int plane = 0; plane < 4; ++plane) {
      // Gray images have no U or V plane, and images made without alpha have no A plane. Plane
      // sizes are asked for per plane because chroma is smaller when subsampled: 3 x 2 for a 5 x 3
      // image in 4:2:0.
      if (avifImagePlane(image.get(), plane) == nullptr) continue;
      for (uint32_t y = 0; y < avifImagePlaneHeight(image.get(), plane); ++y) {
        for (uint32_t x = 0; x < avifImagePlaneWidth(image.get(), plane); ++x) {
          // Translucent alpha runs from 0 to 40 across the five columns, so it can never be taken
          // for an opaque plane. Opaque alpha must be the maximum for the depth, 1023 at 10 bits.
          SetSample(image.get(), plane, x, y, plane == AVIF_CHAN_A ? (c.alpha == 2 ? maxValue : x * 10) : maxValue / 2);
        }
      }
    }
    const Outcome outcome = Write(path, image.get(), c.requested);
    ASSERT_TRUE(outcome.ok) << outcome.output.err;
    EXPECT_EQ(outcome.output.out, "Wrote PNG: " + path + "\n");
    EXPECT_EQ(DepthAndColorType(ReadFile(path)), std::make_pair(c.pngDepth, c.colorType))
        << avifPixelFormatToString(c.format) << " depth " << c.depth << " alpha " << c.alpha;
  }
}

TEST(AvifIoPngWrite, ColorChunksByDescription) {
  ScratchDir dir;
  const std::string path = dir.Path("chunks.png");
  struct Case {
    const char* label;
    avifColorPrimaries primaries;
    avifTransferCharacteristics transfer;
    bool icc;
    std::vector<std::string> chunks;
    Bytes cicp;
  };
  // The chunk lists are compared whole, so order and absence count as much as presence. PQ has no
  // gAMA because no single gamma describes it. An ICC profile replaces the other colour chunks,
  // cICP included, even though the image also has code points. The last two cICP bytes are always
  // 0 and 1 here, since PNG samples are full-range RGB whatever the image's own matrix.
  const Case cases[] = {
      {"BT.2020 PQ", AVIF_COLOR_PRIMARIES_BT2020, AVIF_TRANSFER_CHARACTERISTICS_PQ, false, {"IHDR", "cHRM", "cICP", "IDAT", "IEND"}, {9, 16, 0, 1}},
      {"sRGB", AVIF_COLOR_PRIMARIES_BT709, AVIF_TRANSFER_CHARACTERISTICS_SRGB, false, {"IHDR", "sRGB", "gAMA", "cHRM", "cICP", "IDAT", "IEND"}, {1, 13, 0, 1}},
      {"BT.709 gamma 2.2", AVIF_COLOR_PRIMARIES_BT709, AVIF_TRANSFER_CHARACTERISTICS_BT470M, false, {"IHDR", "gAMA", "cHRM", "cICP", "IDAT", "IEND"}, {1, 4, 0, 1}},
      {"unspecified", AVIF_COLOR_PRIMARIES_UNSPECIFIED, AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED, false, {"IHDR", "cICP", "IDAT", "IEND"}, {2, 2, 0, 1}},
      {"ICC", AVIF_COLOR_PRIMARIES_BT2020, AVIF_TRANSFER_CHARACTERISTICS_PQ, true, {"IHDR", "iCCP", "IDAT", "IEND"}, {}},
  };
  for (const Case& c : cases) {
    ImagePtr image = NewImage(4, 4, 10, AVIF_PIXEL_FORMAT_YUV420, false);
    image->colorPrimaries = c.primaries;
    image->transferCharacteristics = c.transfer;
    if (c.icc) {
      const float bt709[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};
      ASSERT_TRUE(avifGenerateRGBICC(&image->icc, 2.2f, bt709));
    }
    ASSERT_TRUE(Write(path, image.get()).ok) << c.label;
    const Bytes png = ReadFile(path);
    EXPECT_EQ(PngChunkTypes(png), c.chunks) << c.label;
    EXPECT_EQ(PngChunkData(png, "cICP"), c.cicp) << c.label;
    if (c.icc) {
      // The profile name and the profile itself, as another reader sees them.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(PngChunkData(png, "iCCP").data())), "zizodur");
      if (ToolAvailable("exiftool")) {
        const std::string extracted = dir.Path("extracted.icc");
        // The profile is binary, so it is redirected to a file and compared byte for byte with the
        // one in the image.
        RunTool("exiftool -b -ICC_Profile " + path + " > " + extracted);
        EXPECT_EQ(ReadFile(extracted), Bytes(image->icc.data, image->icc.data + image->icc.size));
      }
    }
  }
}

TEST(AvifIoPngWrite, GrayPathsKeepTheTones) {
  ScratchDir dir;
  const std::string path = dir.Path("gray.png");
  struct Case {
    const char* label;
    avifRange range;
    bool rotate;
    uint8_t black;      // written for a Y sample of 16
    uint32_t width;     // of the written image
  };
  // For limited range, (16 - 16) * 255 / 219 gives 0; for full range 16 stays 16. One quarter turn
  // makes a 3 x 2 image 2 x 3, so a width of 2 shows that the rotation was applied to the written
  // pixels.
  const Case cases[] = {
      {"full range, direct", AVIF_RANGE_FULL, false, 16, 3},
      // Limited range: 16 is black; copying the plane unchanged would write 16.
      {"limited range", AVIF_RANGE_LIMITED, false, 0, 3},
      {"full range, rotated", AVIF_RANGE_FULL, true, 16, 2},
  };
  for (const Case& c : cases) {
    ImagePtr image = NewImage(3, 2, 8, AVIF_PIXEL_FORMAT_YUV400, false, c.range);
    for (uint32_t y = 0; y < 2; ++y) {
      for (uint32_t x = 0; x < 3; ++x) SetSample(image.get(), AVIF_CHAN_Y, x, y, 16);
    }
    if (c.rotate) {
      image->transformFlags = AVIF_TRANSFORM_IROT;
      image->irot.angle = 1;
    }
    ASSERT_TRUE(Write(path, image.get()).ok) << c.label;
    ImagePtr back = NewReadTarget();
    ASSERT_TRUE(Read(path, back.get()).ok) << c.label;
    EXPECT_EQ(back->yuvFormat, AVIF_PIXEL_FORMAT_YUV400) << c.label;
    EXPECT_EQ(back->width, c.width) << c.label;
    EXPECT_EQ(Sample(back.get(), AVIF_CHAN_Y, 0, 0), c.black) << c.label;
  }
}

TEST(AvifIoPngWrite, PixelsAndMetadataAsOtherToolsSeeThem) {
  if (!ToolAvailable("compare") || !ToolAvailable("exiftool")) GTEST_SKIP() << "tools missing";
  ScratchDir dir;
  // Identity matrix, full range: Y = G, U = B, V = R exactly.
  ImagePtr image = NewImage(6, 4, 8, AVIF_PIXEL_FORMAT_YUV444, false);
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
  std::string ppm = "P6\n6 4\n255\n";
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 6; ++x) {
      // The factors keep every channel within 8 bits: red reaches 200, green 180, and blue falls
      // from 200 to 50. Because the channels vary differently, swapped planes or axes would show
      // up in the comparison.
      const uint8_t r = static_cast<uint8_t>(40 * x), g = static_cast<uint8_t>(60 * y), b = static_cast<uint8_t>(200 - 30 * x);
      SetSample(image.get(), AVIF_CHAN_Y, x, y, g);
      SetSample(image.get(), AVIF_CHAN_U, x, y, b);
      SetSample(image.get(), AVIF_CHAN_V, x, y, r);
      ppm += static_cast<char>(r);
      ppm += static_cast<char>(g);
      ppm += static_cast<char>(b);
    }
  }
  const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                          "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/png</dc:format>"
                          "</rdf:Description></rdf:RDF></x:xmpmeta>";
  ASSERT_EQ(avifImageSetMetadataXMP(image.get(), reinterpret_cast<const uint8_t*>(xmp.data()), xmp.size()), AVIF_RESULT_OK);
  const Bytes exif = MakeExif(8);
  // The bytes go straight into image->exif and the transform fields are not set here, so the
  // pixels are expected unrotated.
  ASSERT_EQ(avifRWDataSet(&image->exif, exif.data(), exif.size()), AVIF_RESULT_OK);
  const std::string path = dir.Path("out.png");
  ASSERT_TRUE(Write(path, image.get()).ok);
  WriteFile(dir.Path("reference.ppm"), ppm);
  // compare prints the number of differing pixels on standard error, hence the redirection, and
  // null: discards the difference image.
  const std::string differing = RunTool("compare -metric AE " + path + " " + dir.Path("reference.ppm") + " null: 2>&1");
  EXPECT_EQ(differing.substr(0, 2), "0 ") << differing;
  // The source Exif says 8, but the file must say 1; otherwise viewers could turn the image
  // according to a tag the writer is meant to have neutralised.
  EXPECT_EQ(RunTool("exiftool -s -s -s -n -Orientation " + path), "1\n");
  EXPECT_EQ(RunTool("exiftool -s -s -s -XMP-dc:Format " + path), "image/png\n");
  // The source's own Exif is left as it was.
  EXPECT_EQ(ExifOrientation(image->exif.data, image->exif.size), 8);
}

TEST(AvifIoPngWrite, SixteenBitSamplesAreBigEndian) {
  if (!ToolAvailable("magick")) GTEST_SKIP() << "ImageMagick missing";
  ScratchDir dir;
  ImagePtr image = NewImage(3, 1, 10, AVIF_PIXEL_FORMAT_YUV444, false);
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
  // Only the middle value reveals the byte order. 0 and 65535 look the same either way round,
  // whereas 512 scales to about 32800, or 0x8020, which would read as 0x2080, or 8320, if swapped.
  const uint32_t values[3] = {0, 512, 1023};
  for (uint32_t x = 0; x < 3; ++x) {
    for (int plane = 0; plane < 3; ++plane) SetSample(image.get(), plane, x, 0, values[x]);
  }
  const std::string path = dir.Path("deep.png");
  ASSERT_TRUE(Write(path, image.get()).ok);
  const std::string raw = RunTool("magick " + path + " -depth 16 -endian MSB gray:-");
  ASSERT_EQ(raw.size(), 6u);
  // The casts to uint8_t matter because char may be signed: a byte of 0x80 or more would otherwise
  // be sign-extended and spoil the sum.
  auto sample = [&](int i) { return (static_cast<uint8_t>(raw[2 * i]) << 8) | static_cast<uint8_t>(raw[2 * i + 1]); };
  EXPECT_EQ(sample(0), 0);
  EXPECT_NEAR(sample(1), 512 * 65535 / 1023, 1);
  EXPECT_EQ(sample(2), 65535);

  // And back through the reader at the source's depth.
  ImagePtr back = NewReadTarget(AVIF_RANGE_FULL, AVIF_MATRIX_COEFFICIENTS_IDENTITY);
  // Depth 10 is requested explicitly because 16-bit input is stored at 12 bits by default, as
  // LayoutsAndDepths shows, and the samples could not then be compared directly.
  ASSERT_TRUE(Read(path, back.get(), AVIF_PIXEL_FORMAT_YUV444, 10).ok);
  for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(Sample(back.get(), AVIF_CHAN_Y, x, 0), values[x]);
}

TEST(AvifIoPngWrite, RefusesWhatCannotBeWritten) {
  ScratchDir dir;
  const std::string path = dir.Path("refused.png");
  ImagePtr image = NewImage(4, 4, 8, AVIF_PIXEL_FORMAT_YUV444, false);
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_YCGCO_RO;
  Outcome outcome = Write(path, image.get());
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.output.err, "AVIF_MATRIX_COEFFICIENTS_YCGCO_RO cannot be used with PNG because it has an even bit depth.\n");
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_YCGCO_RE;
  outcome = Write(path, image.get());
  EXPECT_EQ(outcome.output.err, "avif->depth must be 10 bits and not 8.\n");
  image = NewImage(4, 4, 10, AVIF_PIXEL_FORMAT_YUV444, false);
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_YCGCO_RE;
  outcome = Write(path, image.get(), 16);
  EXPECT_EQ(outcome.output.err, "Cannot request 16 bits for YCgCo-Re as it only works for 8 bits.\n");
  // With no depth requested, the same 10-bit image is accepted and gives an 8-bit PNG, the two
  // extra bits being used up by the conversion back to RGB.
  outcome = Write(path, image.get());
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(DepthAndColorType(ReadFile(path)).first, 8);

  // A full disk: the flush fails, so the write does.
  image = NewImage(64, 64, 8, AVIF_PIXEL_FORMAT_YUV444, false);
  // This Linux device can be opened, but data sent to it fails with a no-space error. Standard
  // output must stay empty, so the success message may not be printed before the data is known to
  // be written.
  for (const char* target : {"/dev/full"}) {
    outcome = Write(target, image.get());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.output.out, "");
  }
  outcome = Write(dir.Path("no/such/dir.png"), image.get());
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.output.err, "Can't open PNG file for write: " + dir.Path("no/such/dir.png") + "\n");
}

}  // namespace
}  // namespace avif_io_test

namespace avif_io_test {
namespace {

TEST(AvifIoPngRead, InterlacedFileFromAnotherWriter) {
  if (!ToolAvailable("magick")) GTEST_SKIP() << "ImageMagick missing";
  ScratchDir dir;
  const std::string plain = dir.Path("plain.png");
  const std::string interlaced = dir.Path("interlaced.png");
  // Both sides are odd, so the interlacing passes have uneven sizes. The define forces RGB,
  // keeping the writer from choosing a palette.
  RunTool("magick -size 13x11 gradient:red-blue -define png:color-type=2 " + plain);
  RunTool("magick " + plain + " -interlace PNG " + interlaced);
  // The identity matrix at full range stores the RGB samples unchanged in the planes, so the
  // comparison below sees each decoded pixel without conversion rounding.
  ImagePtr a = NewReadTarget(AVIF_RANGE_FULL, AVIF_MATRIX_COEFFICIENTS_IDENTITY);
  ImagePtr b = NewReadTarget(AVIF_RANGE_FULL, AVIF_MATRIX_COEFFICIENTS_IDENTITY);
  ASSERT_TRUE(Read(plain, a.get()).ok);
  const Outcome outcome = Read(interlaced, b.get());
  ASSERT_TRUE(outcome.ok) << outcome.output.err;
  EXPECT_EQ(outcome.output.err, "");
  ASSERT_EQ(b->width, 13u);
  for (int plane = 0; plane < 3; ++plane) {
    for (uint32_t y = 0; y < 11; ++y) {
      for (uint32_t x = 0; x < 13; ++x) EXPECT_EQ(Sample(a.get(), plane, x, y), Sample(b.get(), plane, x, y));
    }
  }
}

}  // namespace
}  // namespace avif_io_test
