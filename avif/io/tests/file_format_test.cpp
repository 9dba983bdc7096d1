// Format detection by content and extension, the reading dispatch, whole-file reads and the XMP
// terminator trim.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "avif/io/read_image.h"
#include "avif/io/tests/test_support.h"

namespace avif_io_test {
namespace {

const Bytes kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// One complete 24-byte box: the big-endian size 0x18 = 24 covers the size itself, the type, the
// major brand, a zero minor version and two compatible brands. Adding a brand means raising the
// size by 4.
const Bytes kAvifFtyp = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0,
                         'm', 'i', 'f', '1', 'a', 'v', 'i', 'f'};

// One file to guess. `expected` has to hold for the path and, when `content` is not empty, for the
// bare bytes as well, so a row with bytes can't rely on its extension.
struct GuessCase {
  const char* label;
  const char* name;
  bool create;  // false: the file does not exist
  Bytes content;
  avifFileFormat expected;
};

TEST(AvifIoFileFormat, GuessesByContentThenExtension) {
  const GuessCase cases[] = {
      {"png content wins over .jpg", "a.jpg", true, kPngSignature, AVIF_FILE_FORMAT_PNG},
      {"text named .png is unknown", "b.png", true, ToBytes("hello, world"), AVIF_FILE_FORMAT_UNKNOWN},
      {"empty file uses its extension", "c.Y4M", true, {}, AVIF_FILE_FORMAT_Y4M},
      {"missing file uses its extension", "d.JPEG", false, {}, AVIF_FILE_FORMAT_JPEG},
      {"missing .avif.tmp is unknown", "e.avif.tmp", false, {}, AVIF_FILE_FORMAT_UNKNOWN},
      {"missing .avif", "f.avif", false, {}, AVIF_FILE_FORMAT_AVIF},
      {"missing .y4m", "g.y4m", false, {}, AVIF_FILE_FORMAT_Y4M},
      {"missing, no extension", "noextension", false, {}, AVIF_FILE_FORMAT_UNKNOWN},
      {"missing, 8-char extension", "h.abcdefgh", false, {}, AVIF_FILE_FORMAT_UNKNOWN},
      {"one FF byte is not JPEG", "i.jpg", true, {0xFF}, AVIF_FILE_FORMAT_UNKNOWN},
      {"FF D8 is JPEG", "j.bin", true, {0xFF, 0xD8}, AVIF_FILE_FORMAT_JPEG},
      {"exact PNG signature", "k.bin", true, kPngSignature, AVIF_FILE_FORMAT_PNG},
      {"7 bytes of the PNG signature", "l.png", true, Bytes(kPngSignature.begin(), kPngSignature.end() - 1), AVIF_FILE_FORMAT_UNKNOWN},
      {"YUV4MPEG2 needs all 9 characters", "m.y4m", true, ToBytes("YUV4MPEG"), AVIF_FILE_FORMAT_UNKNOWN},
      {"YUV4MPEG2", "n.bin", true, ToBytes("YUV4MPEG2"), AVIF_FILE_FORMAT_Y4M},
      {"ftyp avif", "o.jpg", true, kAvifFtyp, AVIF_FILE_FORMAT_AVIF},
  };
  // One folder serves every row, so the names must differ: a file left by an earlier row would
  // turn a later "missing" case into an existing file.
  ScratchDir dir;
  for (const GuessCase& c : cases) {
    const std::string path = dir.Path(c.name);
    if (c.create) WriteFile(path, c.content);
    EXPECT_EQ(avifGuessFileFormat(path.c_str()), c.expected) << c.label;
    // Rows without bytes are skipped because their answer comes from the name, which a buffer does
    // not have: c.Y4M expects Y4M, yet zero bytes alone are unknown.
    if (!c.content.empty()) {
      EXPECT_EQ(avifGuessBufferFileFormat(c.content.data(), c.content.size()), c.expected) << c.label;
    }
  }
  // The pointer leads to a valid signature but the size is 0: the size decides, and nothing behind
  // the pointer may be looked at.
  EXPECT_EQ(avifGuessBufferFileFormat(kPngSignature.data(), 0), AVIF_FILE_FORMAT_UNKNOWN);
}

// Anything but a regular file goes by its extension and keeps its bytes for its reader: a FIFO
// holding a PNG signature and named .jpg is JPEG, and all of its bytes are still there.
TEST(AvifIoFileFormat, OnlyRegularFilesAreLookedInto) {
  ScratchDir dir;
  Bytes content = kPngSignature;
  content.resize(200, 0);  // more than a guess reads, so a regression reads without blocking
  const struct {
    const char* name;
    avifFileFormat expected;
  } cases[] = {
      {"fifo.jpg", AVIF_FILE_FORMAT_JPEG},
      {"fifo.Y4M", AVIF_FILE_FORMAT_Y4M},
      {"fifo", AVIF_FILE_FORMAT_UNKNOWN},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Path(c.name);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << c.name;
    // Reader and writer at once, so neither the open nor the write waits for a peer.
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0) << c.name;
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    EXPECT_EQ(avifGuessFileFormat(path.c_str()), c.expected) << c.name;
    // One byte of room beyond the content, so a surplus would show too. Had the guess consumed 8
    // bytes, the read would return 192 instead of 200; had it consumed them all, the non-blocking
    // descriptor would give -1 rather than hang.
    Bytes left(content.size() + 1);
    EXPECT_EQ(read(fd, left.data(), left.size()), static_cast<ssize_t>(content.size())) << c.name;
    close(fd);
  }
  const std::string directory = dir.Path("folder.png");
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  EXPECT_EQ(avifGuessFileFormat(directory.c_str()), AVIF_FILE_FORMAT_PNG);
}

TEST(AvifIoFileFormat, NamesFormats) {
  EXPECT_STREQ(avifFileFormatToString(AVIF_FILE_FORMAT_UNKNOWN), "unknown");
  EXPECT_STREQ(avifFileFormatToString(AVIF_FILE_FORMAT_AVIF), "AVIF");
  EXPECT_STREQ(avifFileFormatToString(AVIF_FILE_FORMAT_JPEG), "JPEG");
  EXPECT_STREQ(avifFileFormatToString(AVIF_FILE_FORMAT_PNG), "PNG");
  EXPECT_STREQ(avifFileFormatToString(AVIF_FILE_FORMAT_Y4M), "Y4M");
  EXPECT_STREQ(avifFileFormatToString(static_cast<avifFileFormat>(9)), "unknown");
}

// Requests no particular layout or depth, automatic downsampling, no metadata ignored and a limit
// of 1u << 28 = 268435456 = 16384 x 16384. The two final nulls leave out the Y4M-only outputs, and
// `depth` stays null when the caller doesn't need it.
avifFileFormat ReadWithDefaults(const char* path, avifFileFormat format, avifImage* image,
                                uint32_t* depth = nullptr) {
  return avifReadImage(path, format, AVIF_PIXEL_FORMAT_NONE, 0, AVIF_CHROMA_DOWNSAMPLING_AUTOMATIC,
                       false, false, false, false, 1u << 28, image, depth, nullptr, nullptr);
}

// The two files fail at different stages, and the message tells which: text.png is unrecognized
// because its content overrules its extension, while image.avif is recognized but has no reader
// here. One image serves all three calls since none of them should get as far as filling it.
TEST(AvifIoReadImage, RefusesUnknownAndAvifInput) {
  ScratchDir dir;
  const std::string text = dir.Path("text.png");
  WriteFile(text, std::string("not an image"));
  const std::string avif = dir.Path("image.avif");
  WriteFile(avif, kAvifFtyp);
  ImagePtr image = NewReadTarget();

  StartCapture();
  EXPECT_EQ(ReadWithDefaults(text.c_str(), AVIF_FILE_FORMAT_UNKNOWN, image.get()), AVIF_FILE_FORMAT_UNKNOWN);
  Captured captured = StopCapture();
  EXPECT_EQ(captured.err, "Unrecognized file format for input file: " + text + "\n");

  StartCapture();
  EXPECT_EQ(ReadWithDefaults(avif.c_str(), AVIF_FILE_FORMAT_UNKNOWN, image.get()), AVIF_FILE_FORMAT_UNKNOWN);
  captured = StopCapture();
  EXPECT_EQ(captured.err, "Unsupported file format AVIF for input file: " + avif + "\n");

  // Standard input cannot be guessed: the caller must name its format.
  StartCapture();
  EXPECT_EQ(ReadWithDefaults(nullptr, AVIF_FILE_FORMAT_UNKNOWN, image.get()), AVIF_FILE_FORMAT_UNKNOWN);
  captured = StopCapture();
  EXPECT_EQ(captured.err, "Unrecognized file format for input file: (stdin)\n");
}

TEST(AvifIoReadImage, ReportsSourceDepth) {
  ScratchDir dir;
  const std::string jpeg = dir.Path("in.jpg");
  WriteFile(jpeg, MakeJpeg(16, 16, 3));
  const std::string png16 = dir.Path("in16.png");
  // 2 x 1 pixels of colour type 2 (RGB) at 16 bits take 2 * 3 * 2 = 12 bytes.
  WriteFile(png16, MakePng(2, 1, 16, 2, Bytes(12, 0x40)));

  ImagePtr image = NewReadTarget();
  uint32_t depth = 0;
  StartCapture();
  EXPECT_EQ(ReadWithDefaults(jpeg.c_str(), AVIF_FILE_FORMAT_UNKNOWN, image.get(), &depth), AVIF_FILE_FORMAT_JPEG);
  StopCapture();
  EXPECT_EQ(depth, 8u);

  // A new target keeps the JPEG's planes and depth out of the second read. `depth` still holds 8
  // here, so finding 16 in it proves that this call wrote it.
  image = NewReadTarget();
  EXPECT_EQ(ReadWithDefaults(png16.c_str(), AVIF_FILE_FORMAT_UNKNOWN, image.get(), &depth), AVIF_FILE_FORMAT_PNG);
  EXPECT_EQ(depth, 16u);
  // The reported depth is that of the source, not of the image: AV1 stores at most 12 bits, so
  // 16-bit samples are reduced while `depth` stays 16.
  EXPECT_EQ(image->depth, 12u);
}

// The installed AVIF library is built without libsharpyuv: it refuses Sharp YUV downsampling to
// 4:2:0, and the readers must report that as a failed conversion rather than carry on. Other
// layouts have no chroma to downsample and read as usual.
TEST(AvifIoReadImage, SharpYuvIsRefusedForFourTwoZeroOnly) {
  ScratchDir dir;
  const std::string png = dir.Path("in.png");
  WriteFile(png, MakePng(4, 4, 8, 2, Bytes(4 * 4 * 3, 0x60)));
  // 4:4:4 sampling, so a 4:2:0 request cannot take the direct plane copy.
  const std::string jpeg = dir.Path("in.jpg");
  WriteFile(jpeg, MakeJpeg(16, 16, 3, 1, 1));
  struct Case {
    const std::string& path;
    avifPixelFormat format;
    bool ok;
  };
  const Case cases[] = {
      {png, AVIF_PIXEL_FORMAT_YUV420, false},
      {png, AVIF_PIXEL_FORMAT_YUV444, true},
      {jpeg, AVIF_PIXEL_FORMAT_YUV420, false},
      {jpeg, AVIF_PIXEL_FORMAT_YUV444, true},
  };
  for (const Case& c : cases) {
    ImagePtr image = NewReadTarget();
    StartCapture();
    const avifFileFormat read =
        avifReadImage(c.path.c_str(), AVIF_FILE_FORMAT_UNKNOWN, c.format, 0,
                      AVIF_CHROMA_DOWNSAMPLING_SHARP_YUV, false, false, false, false, 1u << 28,
                      image.get(), nullptr, nullptr, nullptr);
    const Captured captured = StopCapture();
    const std::string label = c.path + " " + avifPixelFormatToString(c.format);
    EXPECT_EQ(read != AVIF_FILE_FORMAT_UNKNOWN, c.ok) << label;
    // On success standard error has to be empty, so even a stray warning fails the row; on refusal
    // it has to hold this one line and nothing else.
    EXPECT_EQ(captured.err, c.ok ? "" : "Conversion to YUV failed: " + c.path + "\n") << label;
  }
}

TEST(AvifIoReadEntireFile, ReadsWholeFilesAndRefusesWhatDoesNotFit) {
  ScratchDir dir;
  avifRWData data = {nullptr, 0};
  const std::string small = dir.Path("payload.bin");
  WriteFile(small, std::string("ICC bytes"));
  ASSERT_TRUE(avifReadEntireFile(small.c_str(), &data));
  EXPECT_EQ(std::string(data.data, data.data + data.size), "ICC bytes");
  avifRWDataFree(&data);

  const std::string empty = dir.Path("empty.bin");
  WriteFile(empty, std::string());
  EXPECT_FALSE(avifReadEntireFile(empty.c_str(), &data));
  EXPECT_FALSE(avifReadEntireFile(dir.Path("missing.bin").c_str(), &data));

  // Sparse files: 4 GiB + 5 bytes must not come back as 5 bytes, and 2^31 bytes is too large.
  for (const off_t size : {(off_t{1} << 32) + 5, off_t{1} << 31}) {
    const std::string huge = dir.Path("huge.bin");
    WriteFile(huge, std::string());
    // truncate needs an existing file, hence the empty one written first. The low 32 bits of 2^32
    // + 5 are 5, which is what a narrowed length would report. Where the file system refuses such
    // sizes, the test ends as skipped.
    if (truncate(huge.c_str(), size) != 0) GTEST_SKIP() << "no sparse files here";
    EXPECT_FALSE(avifReadEntireFile(huge.c_str(), &data)) << size;
    EXPECT_EQ(data.size, 0u);
  }
}

TEST(AvifIoFixXmp, DropsExactlyOneTerminator) {
  struct Case {
    std::string xmp;
    size_t expectedSize;
  };
  // The lengths are explicit because a string built from a bare literal would stop at the first
  // NUL. A lone NUL after text goes (5 to 4 bytes), but two NULs stay (6), as does an XMP that is
  // nothing but a NUL (1): the byte before the last must exist and be non-zero.
  const Case cases[] = {
      {std::string("<x/>\0", 5), 4},
      {std::string("<x/>\0\0", 6), 6},
      {std::string("\0", 1), 1},
      {std::string("<x/>"), 4},
  };
  for (const Case& c : cases) {
    ImagePtr image(avifImageCreateEmpty());
    ASSERT_EQ(avifImageSetMetadataXMP(image.get(), reinterpret_cast<const uint8_t*>(c.xmp.data()), c.xmp.size()),
              AVIF_RESULT_OK);
    avifImageFixXMP(image.get());
    EXPECT_EQ(image->xmp.size, c.expectedSize);
  }
}

}  // namespace
}  // namespace avif_io_test
