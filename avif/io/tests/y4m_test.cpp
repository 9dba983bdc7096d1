// Y4M headers, frames, multi-frame streams and the writer's fixed header.
#include <gtest/gtest.h>

#include <string>

#include "avif/io/y4m.h"
#include "avif/io/tests/test_support.h"

namespace avif_io_test {
namespace {

// A stream with the given header tokens and `frames` frames of a w x h 8-bit 4:2:0 layout.
std::string Stream(const std::string& tokens, size_t frameBytes, int frames = 1, char fill = 'a') {
  std::string stream = "YUV4MPEG2 " + tokens + "\n";
  // Each frame is filled with a single byte value, one higher than the frame before, so a test can
  // tell which frame it got. frameBytes is not checked against the tokens, which lets callers
  // build short frames.
  for (int i = 0; i < frames; ++i) stream += "FRAME\n" + std::string(frameBytes, static_cast<char>(fill + i));
  return stream;
}

struct ReadResult {
  bool ok;
  Captured output;
};

// Runs one read with both output streams captured, so it must not be called while another capture
// is open. The default limit is 268435456 pixels. Without a state pointer the call stands alone;
// with one, repeated calls step through the stream.
ReadResult ReadY4m(const std::string& path, avifImage* image, avifSourceTiming* timing = nullptr,
                   uint32_t limit = 1u << 28, y4mReadState** state = nullptr) {
  StartCapture();
  const bool ok = y4mRead(path.c_str(), limit, image, timing, state);
  return {ok, StopCapture()};
}

TEST(AvifIoY4m, ReadsHeaderTokens) {
  struct Case {
    const char* tokens;
    // Size of one frame's samples, with two bytes per sample above 8 bits.
    size_t frameBytes;
    avifPixelFormat format;
    uint32_t depth;
    avifRange range;
    avifChromaSamplePosition position;
    bool alpha;
  };
  // For 2 x 2 pixels 4:2:0 takes 4 + 1 + 1 bytes, 4:2:2 takes 8 and 4:4:4 with alpha 16. At 3 x 3
  // the chroma planes round up to 2 x 2, so 12-bit 4:2:0 takes 18 + 16 = 34. Without a C token the
  // format is 8-bit 4:2:0, and without a recognised colour range it is limited. The lower-case
  // range token is not recognised, and repeated spaces are accepted.
  const Case cases[] = {
      {"W2 H2 F30000:1001 Ip A1:1 C420mpeg2", 6, AVIF_PIXEL_FORMAT_YUV420, 8, AVIF_RANGE_LIMITED, AVIF_CHROMA_SAMPLE_POSITION_VERTICAL, false},
      {"W2 H2", 6, AVIF_PIXEL_FORMAT_YUV420, 8, AVIF_RANGE_LIMITED, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN, false},
      {"W2 H2 XCOLORRANGE=FULL", 6, AVIF_PIXEL_FORMAT_YUV420, 8, AVIF_RANGE_FULL, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN, false},
      {"W2 H2 Xcolorrange=full", 6, AVIF_PIXEL_FORMAT_YUV420, 8, AVIF_RANGE_LIMITED, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN, false},
      {"W2 H2 C420paldv", 6, AVIF_PIXEL_FORMAT_YUV420, 8, AVIF_RANGE_LIMITED, AVIF_CHROMA_SAMPLE_POSITION_COLOCATED, false},
      {"W2 H2 C422", 8, AVIF_PIXEL_FORMAT_YUV422, 8, AVIF_RANGE_LIMITED, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN, false},
      {"W2 H2 C444alpha", 16, AVIF_PIXEL_FORMAT_YUV444, 8, AVIF_RANGE_LIMITED, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN, true},
      {"W2 H2 Cmono", 4, AVIF_PIXEL_FORMAT_YUV400, 8, AVIF_RANGE_LIMITED, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN, false},
      {"W2 H2 C444p10", 24, AVIF_PIXEL_FORMAT_YUV444, 10, AVIF_RANGE_LIMITED, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN, false},
      {"W3 H3 C420p12", 9 * 2 + 2 * 4 * 2, AVIF_PIXEL_FORMAT_YUV420, 12, AVIF_RANGE_LIMITED, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN, false},
      {"  W2  H2 Cmono12 ", 8, AVIF_PIXEL_FORMAT_YUV400, 12, AVIF_RANGE_LIMITED, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN, false},
      // An X token of 31 characters, the longest allowed, is still just ignored.
      {"W2 H2 XLONGEST_TOKEN_ALLOWED_31_CHARS", 6, AVIF_PIXEL_FORMAT_YUV420, 8, AVIF_RANGE_LIMITED, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN, false},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.Path("in.y4m");
    // Zero samples are valid at every depth. The default fill 'a' would read as 0x6161 = 24929 in
    // a two-byte format, far above the 10-bit and 12-bit maximum.
    WriteFile(path, Stream(c.tokens, c.frameBytes, 1, '\0'));
    ImagePtr image(avifImageCreateEmpty());
    const ReadResult result = ReadY4m(path, image.get());
    ASSERT_TRUE(result.ok) << c.tokens << ": " << result.output.err;
    EXPECT_EQ(image->yuvFormat, c.format) << c.tokens;
    EXPECT_EQ(image->depth, c.depth) << c.tokens;
    EXPECT_EQ(image->yuvRange, c.range) << c.tokens;
    EXPECT_EQ(image->yuvChromaSamplePosition, c.position) << c.tokens;
    EXPECT_EQ(image->alphaPlane != nullptr, c.alpha) << c.tokens;
  }
}

TEST(AvifIoY4m, ReportsFrameRate) {
  ScratchDir dir;
  const std::string path = dir.Path("in.y4m");
  WriteFile(path, Stream("W2 H2 F30000:1001", 6));
  ImagePtr image(avifImageCreateEmpty());
  // Neither 7 can come from the header, so a reader that left timing alone would be noticed.
  avifSourceTiming timing = {7, 7};
  ASSERT_TRUE(ReadY4m(path, image.get(), &timing).ok);
  // F gives frames per second as a fraction, so one frame lasts 1001 units of 1/30000 second: the
  // denominator becomes the duration and the numerator the timescale.
  EXPECT_EQ(timing.duration, 1001u);
  EXPECT_EQ(timing.timescale, 30000u);

  WriteFile(path, Stream("W2 H2", 6));
  // timing still holds 1001 and 30000 from the first read, so the zeros show that a header without
  // a rate resets it.
  ASSERT_TRUE(ReadY4m(path, image.get(), &timing).ok);
  EXPECT_EQ(timing.duration, 0u);
  EXPECT_EQ(timing.timescale, 0u);
}

TEST(AvifIoY4m, RefusesBadHeaders) {
  const std::string longToken(31, 'x');  // with its letter, one character too long
  struct Case {
    std::string stream;
    std::string message;  // with the file name appended when it ends in ": "
  };
  // The F token with 29 digits is 1 + 29 + 2 = 32 characters, one over the limit like the C and X
  // tokens before it, so it fails as a bad header and not as a bad rate. 4294967298 is 2^32 + 2
  // and would wrap to a width of 2; 2147483648 is 2^31, one above the largest signed 32-bit value.
  // The streams written out in full break the signature, the header size or the frame header.
  const Case cases[] = {
      {Stream("W2 H2 F0:1", 6), "Unsupported framerate: F0:1\n"},
      {Stream("W2 H2 F30", 6), "Unsupported framerate: F30\n"},
      {Stream("W2 H2 F99999999999:1", 6), "Unsupported framerate: F99999999999:1\n"},
      {Stream("W2 H2 C411", 6), "Unsupported y4m pixel format: C411\n"},
      {Stream("W2 H2 C420jpegx", 6), "Unsupported y4m pixel format: C420jpegx\n"},
      {Stream("W2 H2 C" + longToken, 6), "Bad y4m header: "},
      {Stream("W2 H2 X" + longToken, 6), "Bad y4m header: "},
      {Stream("W2 H2 F" + std::string(29, '1') + ":1", 6), "Bad y4m header: "},
      {Stream("H2", 6), "Failed to parse y4m header (not enough information): "},
      {Stream("W H2", 6), "Failed to parse y4m header (not enough information): "},
      // Too large for the width: unknown, never wrapped to a small number.
      {Stream("W4294967298 H2", 6), "Failed to parse y4m header (not enough information): "},
      {Stream("W2147483648 H1", 6), "Failed to parse y4m header (not enough information): "},
      {Stream("W999999999999999999999999999999 H1", 6), "Failed to parse y4m header (not enough information): "},
      {"YUV4MPEG\n", "Y4M header too small: "},
      {"YUV4MPEG3 W2 H2\nFRAME\n", "Not a y4m file: "},
      {"YUV4MPEG2 W2 H2 " + std::string(3000, 'I') + "\n", "Y4M header too large: "},
      {"YUV4MPEG2 W2 H2\nFRAM\n", "Y4M frame header too small: "},
      {"YUV4MPEG2 W2 H2\nFRAMX params\n", "Truncated y4m (no frame): "},
      {"YUV4MPEG2 W2 H2\nFRAME" + std::string(2100, ' ') + "\n", "Y4M frame header too large: "},
  };
  ScratchDir dir;
  const std::string path = dir.Path("bad.y4m");
  for (const Case& c : cases) {
    WriteFile(path, c.stream);
    ImagePtr image(avifImageCreateEmpty());
    const ReadResult result = ReadY4m(path, image.get());
    EXPECT_FALSE(result.ok) << c.message;
    // Messages about the file as a whole end with its path, which is only known here. Those about
    // a single token are already complete in the table.
    const std::string expected = c.message.ends_with(": ") ? c.message + path + "\n" : c.message;
    EXPECT_EQ(result.output.err, expected);
  }
}

TEST(AvifIoY4m, AHeaderOfExactly2047BytesFits) {
  ScratchDir dir;
  const std::string path = dir.Path("long.y4m");
  std::string header = "YUV4MPEG2 W2 H2 I";
  header += std::string(2046 - header.size(), 'p') + "\n";
  ASSERT_EQ(header.size(), 2047u);
  WriteFile(path, header + "FRAME\n" + std::string(6, 'a'));
  ImagePtr image(avifImageCreateEmpty());
  EXPECT_TRUE(ReadY4m(path, image.get()).ok);

  // The extra character goes in front of the newline, so the header stays well formed and only its
  // length changes.
  header.insert(header.size() - 1, "p");  // 2048 bytes
  WriteFile(path, header + "FRAME\n" + std::string(6, 'a'));
  const ReadResult result = ReadY4m(path, image.get());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.output.err, "Y4M header too large: " + path + "\n");
}

TEST(AvifIoY4m, RefusesTooManyPixelsAndShortFrames) {
  ScratchDir dir;
  const std::string path = dir.Path("in.y4m");
  WriteFile(path, Stream("W100 H100", 15000));
  ImagePtr image(avifImageCreateEmpty());
  // The limit is one below 100 x 100 = 10000 pixels. The frame data is complete with 10000 + 2 *
  // 2500 bytes, so nothing but the limit can make this read fail.
  ReadResult result = ReadY4m(path, image.get(), nullptr, 9999);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.output.err, "Too big y4m dimensions (100 x 100 > 9999 px): " + path + "\n");

  // The luma plane takes 8 bytes and a chroma row 2, so the single byte left gives "wanted 2, got
  // 1".
  WriteFile(path, Stream("W4 H2", 8 + 1));  // Y complete, U cut after one byte
  result = ReadY4m(path, image.get());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.output.err, "Failed to read y4m row (not enough data, wanted 2, got 1): " + path + "\n");
}

TEST(AvifIoY4m, ClampsSamplesAboveTheDepth) {
  ScratchDir dir;
  const std::string path = dir.Path("in.y4m");
  // 10-bit 4:0:0, two samples: 1023 and 1500, little endian.
  static const char kStream[] = "YUV4MPEG2 W2 H1 Cmono10\nFRAME\n\xFF\x03\xDC\x05";
  // The explicit size leaves out the literal's terminating NUL, which would otherwise become an
  // extra byte after the frame.
  WriteFile(path, std::string(kStream, sizeof(kStream) - 1));
  ImagePtr image(avifImageCreateEmpty());
  const ReadResult result = ReadY4m(path, image.get());
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(Sample(image.get(), AVIF_CHAN_Y, 0, 0), 1023u);
  // 1500 is cut to the 10-bit maximum, 2^10 - 1 = 1023. The first sample is exactly at that
  // maximum and stays as it is, so the warning comes from the second one alone.
  EXPECT_EQ(Sample(image.get(), AVIF_CHAN_Y, 1, 0), 1023u);
  EXPECT_EQ(result.output.err, "WARNING: some samples were clamped to fit into 10 bits per sample\n");
}

TEST(AvifIoY4m, ContinuesAStreamThroughItsState) {
  ScratchDir dir;
  const std::string path = dir.Path("three.y4m");
  WriteFile(path, Stream("W2 H2 C420jpeg F25:1", 6, 3));
  ImagePtr image(avifImageCreateEmpty());
  // A null handle makes the next call open the file and start at its first frame. The same
  // variable has to be passed to each later call.
  y4mReadState* state = nullptr;
  for (int frame = 0; frame < 3; ++frame) {
    const ReadResult result = ReadY4m(path, image.get(), nullptr, 1u << 28, &state);
    ASSERT_TRUE(result.ok) << frame << result.output.err;
    EXPECT_EQ(Sample(image.get(), AVIF_CHAN_Y, 0, 0), static_cast<uint32_t>('a' + frame));
    // The handle is kept only while another frame follows, so it is already null after the third
    // read. The caller needs no extra call to find the end and has nothing left to release.
    EXPECT_EQ(state != nullptr, frame < 2) << frame;
  }

  // A stream abandoned after its first frame is released by the caller.
  ASSERT_TRUE(ReadY4m(path, image.get(), nullptr, 1u << 28, &state).ok);
  // The loop left the handle null, so the read above opened the file again and stopped after the
  // first of three frames.
  ASSERT_NE(state, nullptr);
  y4mReadStateDestroy(&state);
  EXPECT_EQ(state, nullptr);

  // A failure in a later frame clears the handle.
  WriteFile(path, Stream("W2 H2", 6, 1) + "FRAME\nab");
  // The first frame is whole, and the frame header after it is enough to keep the handle. The
  // broken data shows up only when the second frame is read: it has 2 of its 6 bytes.
  ASSERT_TRUE(ReadY4m(path, image.get(), nullptr, 1u << 28, &state).ok);
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(ReadY4m(path, image.get(), nullptr, 1u << 28, &state).ok);
  EXPECT_EQ(state, nullptr);
}

TEST(AvifIoY4m, WriterHeaderByFormatDepthAndAlpha) {
  struct Case {
    uint32_t depth;
    avifPixelFormat format;
    bool alpha;
    avifRange range;
    const char* tokens;
    size_t planeBytes;  // for a 2x2 image
    bool alphaWarning;
  };
  // Sizes are for 2 x 2 pixels and double above 8 bits. Alpha is written only for 8-bit 4:4:4,
  // giving 4 planes of 4 bytes. The other two cases with alpha expect a warning and the size
  // without it: 6 bytes for 4:2:0 and 12 samples of 2 bytes for 10-bit 4:4:4.
  const Case cases[] = {
      {8, AVIF_PIXEL_FORMAT_YUV420, false, AVIF_RANGE_LIMITED, "C420jpeg XYSCSS=420JPEG XCOLORRANGE=LIMITED", 6, false},
      {8, AVIF_PIXEL_FORMAT_YUV422, false, AVIF_RANGE_FULL, "C422 XYSCSS=422 XCOLORRANGE=FULL", 8, false},
      {8, AVIF_PIXEL_FORMAT_YUV444, false, AVIF_RANGE_FULL, "C444 XYSCSS=444 XCOLORRANGE=FULL", 12, false},
      {8, AVIF_PIXEL_FORMAT_YUV444, true, AVIF_RANGE_FULL, "C444alpha XYSCSS=444 XCOLORRANGE=FULL", 16, false},
      {8, AVIF_PIXEL_FORMAT_YUV400, false, AVIF_RANGE_FULL, "Cmono XYSCSS=400 XCOLORRANGE=FULL", 4, false},
      {8, AVIF_PIXEL_FORMAT_YUV420, true, AVIF_RANGE_FULL, "C420jpeg XYSCSS=420JPEG XCOLORRANGE=FULL", 6, true},
      {10, AVIF_PIXEL_FORMAT_YUV444, true, AVIF_RANGE_FULL, "C444p10 XYSCSS=444P10 XCOLORRANGE=FULL", 24, true},
      {10, AVIF_PIXEL_FORMAT_YUV422, false, AVIF_RANGE_FULL, "C422p10 XYSCSS=422P10 XCOLORRANGE=FULL", 16, false},
      {10, AVIF_PIXEL_FORMAT_YUV420, false, AVIF_RANGE_FULL, "C420p10 XYSCSS=420P10 XCOLORRANGE=FULL", 12, false},
      {10, AVIF_PIXEL_FORMAT_YUV400, false, AVIF_RANGE_FULL, "Cmono10 XYSCSS=400 XCOLORRANGE=FULL", 8, false},
      {12, AVIF_PIXEL_FORMAT_YUV444, false, AVIF_RANGE_LIMITED, "C444p12 XYSCSS=444P12 XCOLORRANGE=LIMITED", 24, false},
      {12, AVIF_PIXEL_FORMAT_YUV420, false, AVIF_RANGE_FULL, "C420p12 XYSCSS=420P12 XCOLORRANGE=FULL", 12, false},
      {12, AVIF_PIXEL_FORMAT_YUV400, false, AVIF_RANGE_FULL, "Cmono12 XYSCSS=400 XCOLORRANGE=FULL", 8, false},
  };
  ScratchDir dir;
  const std::string path = dir.Path("out.y4m");
  for (const Case& c : cases) {
    ImagePtr image = NewImage(2, 2, c.depth, c.format, c.alpha, c.range);
    StartCapture();
    ASSERT_TRUE(y4mWrite(path.c_str(), image.get())) << c.tokens;
    const Captured captured = StopCapture();
    // Frame rate, interlacing and aspect are the same for every image; only the size and the
    // tokens from C onwards depend on it.
    const std::string header = std::string("YUV4MPEG2 W2 H2 F25:1 Ip A0:0 ") + c.tokens + "\nFRAME\n";
    const Bytes written = ReadFile(path);
    // The bound keeps the range inside a file shorter than the header, which then fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(std::string(written.begin(), written.begin() + std::min(header.size(), written.size())), header);
    EXPECT_EQ(written.size(), header.size() + c.planeBytes) << c.tokens;
    // The success message goes to stdout and warnings to stderr, so the whole of stdout can be
    // compared even when alpha is dropped.
    EXPECT_EQ(captured.out, "Wrote Y4M: " + path + "\n");
    EXPECT_EQ(captured.err.find("WARNING: writing alpha") != std::string::npos, c.alphaWarning) << c.tokens;
  }
}

TEST(AvifIoY4m, WriterRefusesOtherDepthsAndWarnsAboutTransforms) {
  ScratchDir dir;
  const std::string path = dir.Path("out.y4m");
  ImagePtr image = NewImage(4, 4, 16, AVIF_PIXEL_FORMAT_YUV444, false);
  StartCapture();
  EXPECT_FALSE(y4mWrite(path.c_str(), image.get()));
  EXPECT_EQ(StopCapture().err, "ERROR: y4mWrite unsupported depth: 16\n");

  image = NewImage(4, 4, 8, AVIF_PIXEL_FORMAT_YUV444, false);
  // The transforms are only reported: the write succeeds and the file keeps the full 4 x 4 image.
  // Angle 3 without a mirror is orientation 6, and the 2 x 2 box starts at (4 - 2) / 2 = 1 on both
  // axes, hence {1,1,2,2}.
  image->transformFlags = AVIF_TRANSFORM_IROT | AVIF_TRANSFORM_CLAP;
  image->irot.angle = 3;
  image->clap = {2, 1, 2, 1, 0, 1, 0, 1};  // centred 2x2
  StartCapture();
  EXPECT_TRUE(y4mWrite(path.c_str(), image.get()));
  EXPECT_EQ(StopCapture().err,
            "Warning: Clean Aperture values were ignored, the output image was NOT cropped to rectangle {1,1,2,2}\n"
            "Warning: Orientation 6 was ignored, the output image was NOT rotated or mirrored\n");
}

TEST(AvifIoY4m, FailedFlushIsAFailedWrite) {
  ImagePtr image = NewImage(8, 8, 8, AVIF_PIXEL_FORMAT_YUV420, false);
  StartCapture();
  // On Linux this device opens normally but refuses data as if the disk were full. The frame is
  // only 64 + 2 * 16 = 96 bytes plus headers, little enough to wait in a stream buffer, so the
  // error may not appear before the flush.
  EXPECT_FALSE(y4mWrite("/dev/full", image.get()));
  const Captured captured = StopCapture();
  // The success message must not be printed before the data is known to be written.
  EXPECT_EQ(captured.out, "");
  EXPECT_EQ(captured.err, "Cannot write to file: /dev/full\n");
}

TEST(AvifIoY4m, RoundTripsSamples) {
  ScratchDir dir;
  const std::string path = dir.Path("round.y4m");
  // The odd size makes the chroma planes round up to 2 x 2, and 10 bits exercises two-byte
  // samples.
  ImagePtr image = NewImage(3, 3, 10, AVIF_PIXEL_FORMAT_YUV420, false, AVIF_RANGE_FULL);
  for (int plane = 0; plane < 3; ++plane) {
    for (uint32_t y = 0; y < avifImagePlaneHeight(image.get(), plane); ++y) {
      // The value encodes plane, row and column, so a swapped plane or shifted row would show. The
      // largest is 200 + 10 + 1 = 211, well inside 10 bits, so reading back clamps nothing.
      for (uint32_t x = 0; x < avifImagePlaneWidth(image.get(), plane); ++x) SetSample(image.get(), plane, x, y, 100 * plane + 10 * y + x);
    }
  }
  StartCapture();
  ASSERT_TRUE(y4mWrite(path.c_str(), image.get()));
  // The text is not needed, but the capture has to end here because ReadY4m starts its own.
  StopCapture();
  ImagePtr back(avifImageCreateEmpty());
  ASSERT_TRUE(ReadY4m(path, back.get()).ok);
  // Limited is the reader's default, so full range can only have come from the colour range token
  // in the written header.
  EXPECT_EQ(back->yuvRange, AVIF_RANGE_FULL);
  for (int plane = 0; plane < 3; ++plane) {
    for (uint32_t y = 0; y < avifImagePlaneHeight(image.get(), plane); ++y) {
      for (uint32_t x = 0; x < avifImagePlaneWidth(image.get(), plane); ++x) {
        EXPECT_EQ(Sample(back.get(), plane, x, y), Sample(image.get(), plane, x, y));
      }
    }
  }
}

}  // namespace
}  // namespace avif_io_test

namespace avif_io_test {
namespace {

TEST(AvifIoY4m, ReadsStandardInput) {
  ScratchDir dir;
  const std::string path = dir.Path("stdin.y4m");
  // Two whole frames, then a third that has only its first luma row of 2 bytes.
  WriteFile(path, Stream("W2 H2", 6, 2) + "FRAME\nab");
  // Replaces stdin for the whole test process, and it is not put back afterwards.
  ASSERT_NE(freopen(path.c_str(), "rb", stdin), nullptr);
  ImagePtr image(avifImageCreateEmpty());
  y4mReadState* state = nullptr;
  StartCapture();
  // A null path selects standard input. ReadY4m always passes a file name, so these calls go to
  // y4mRead directly, with one capture around all three.
  EXPECT_TRUE(y4mRead(nullptr, 1u << 28, image.get(), nullptr, &state));
  EXPECT_TRUE(y4mRead(nullptr, 1u << 28, image.get(), nullptr, &state));
  // The frame header kept the handle alive after the second read. "ab" fills the first luma row
  // here and the second gets nothing, hence "wanted 2, got 0"; the failure also clears the handle.
  EXPECT_FALSE(y4mRead(nullptr, 1u << 28, image.get(), nullptr, &state));
  const Captured captured = StopCapture();
  EXPECT_EQ(state, nullptr);
  // Comparing the whole of stderr also shows that the two good reads printed nothing there.
  EXPECT_EQ(captured.err, "Failed to read y4m row (not enough data, wanted 2, got 0): (stdin)\n");
}

TEST(AvifIoY4m, HugeClaimedFrameFailsCleanly) {
  // A few bytes claiming a 65535 x 65535 4:4:4 frame, under the largest limit a caller passes.
  ScratchDir dir;
  const std::string path = dir.Path("huge.y4m");
  WriteFile(path, "YUV4MPEG2 W65535 H65535 C444\nFRAME\n" + std::string(1000, 'x'));
  ImagePtr image(avifImageCreateEmpty());
  // 65535 x 65535 is 4294836225 pixels, just below UINT32_MAX, so the dimension limit lets it
  // through and the read has to fail later. Three planes of that size come to almost 13 GB.
  const ReadResult result = ReadY4m(path, image.get(), nullptr, UINT32_MAX);
  EXPECT_FALSE(result.ok);
  // Whether memory or data runs out first can depend on the machine, so only the file name is
  // looked for in the message.
  EXPECT_NE(result.output.err.find(path), std::string::npos) << result.output.err;
}

}  // namespace
}  // namespace avif_io_test
