// The fixed dump block, the container dump of a decoded sequence, versions and diagnostics.
#include <gtest/gtest.h>

#include <string>

#include "avif/io/cpu_count.h"
#include "avif/io/dump.h"
#include "avif/io/tests/test_support.h"

namespace avif_io_test {
namespace {

// The defaults of 0 columns and rows describe an image outside a grid. Standard output is captured
// around the single call, so the returned text is exactly what the dump printed.
std::string Dump(const avifImage* image, uint32_t cols = 0, uint32_t rows = 0) {
  StartCapture();
  avifImageDump(image, cols, rows, AVIF_PROGRESSIVE_STATE_UNAVAILABLE);
  return StopCapture().out;
}

// Fixes the three colour codes that the expected texts print as 1, 13 and 6, so they do not depend
// on what NewImage sets.
ImagePtr Described(uint32_t w, uint32_t h, avifPixelFormat format) {
  ImagePtr image = NewImage(w, h, 8, format, false);
  image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
  image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
  return image;
}

TEST(AvifIoDump, PlainImageInAGrid) {
  ImagePtr image = Described(512, 512, AVIF_PIXEL_FORMAT_YUV444);
  // The printed resolution is that of the grid: 2 columns of 512 make 1024 and 3 rows of 512 make
  // 1536. The 4:4:4 layout prints no chroma position line, unlike the 4:2:0 image in the next
  // test.
  EXPECT_EQ(Dump(image.get(), 2, 3),
            " * Resolution     : 1024x1536\n"
            " * Bit Depth      : 8\n"
            " * Format         : YUV444\n"
            " * Alpha          : Absent\n"
            " * Range          : Full\n"
            " * Color Primaries: 1\n"
            " * Transfer Char. : 13\n"
            " * Matrix Coeffs. : 6\n"
            " * ICC Profile    : Absent\n"
            " * XMP Metadata   : Absent\n"
            " * Exif Metadata  : Absent\n"
            " * Transformations: None\n"
            " * Progressive    : Unavailable\n"
            " * Gain map       : Absent\n");
}

TEST(AvifIoDump, TransformsClliAndMetadata) {
  ImagePtr image = Described(1600, 1200, AVIF_PIXEL_FORMAT_YUV420);
  image->yuvRange = AVIF_RANGE_LIMITED;
  image->yuvChromaSamplePosition = AVIF_CHROMA_SAMPLE_POSITION_VERTICAL;
  image->alphaPremultiplied = AVIF_TRUE;
  // Gives the image an alpha plane, so that the premultiplied flag has alpha to describe.
  ASSERT_EQ(avifImageAllocatePlanes(image.get(), AVIF_PLANES_A), AVIF_RESULT_OK);
  // The three payloads take different lengths from this array (5, 3 and 4), so a dump that mixed
  // up the sizes would fail. The bytes need not be valid ICC, XMP or Exif.
  const uint8_t payload[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(avifImageSetProfileICC(image.get(), payload, 5), AVIF_RESULT_OK);
  ASSERT_EQ(avifImageSetMetadataXMP(image.get(), payload, 3), AVIF_RESULT_OK);
  // Stored directly in the field, because avifImageSetMetadataExif would also parse the bytes for
  // an orientation, and these are not real Exif.
  ASSERT_EQ(avifRWDataSet(&image->exif, payload, 4), AVIF_RESULT_OK);
  image->transformFlags = AVIF_TRANSFORM_PASP | AVIF_TRANSFORM_CLAP | AVIF_TRANSFORM_IROT | AVIF_TRANSFORM_IMIR;
  image->pasp = {4, 3};
  // Numerator and denominator pairs for width, height, horizontal and vertical offset. The
  // negative offset goes into an unsigned field and must be printed as -10. The crop starts at X =
  // 1600/2 - 5 - 1500/2 = 45 and Y = 1200/2 - 1000/2 = 100; the odd X does not line up with 4:2:0
  // chroma, hence the upsampling remark in the expected text.
  image->clap = {3000, 2, 1000, 1, static_cast<uint32_t>(-10), 2, 0, 1};
  image->irot.angle = 1;
  image->imir.axis = 0;
  image->clli = {1000, 400};
  EXPECT_EQ(Dump(image.get()),
            " * Resolution     : 1600x1200\n"
            " * Bit Depth      : 8\n"
            " * Format         : YUV420\n"
            " * Chroma Sam. Pos: 1\n"
            " * Alpha          : Premultiplied\n"
            " * Range          : Limited\n"
            " * Color Primaries: 1\n"
            " * Transfer Char. : 13\n"
            " * Matrix Coeffs. : 6\n"
            " * ICC Profile    : Present (5 bytes)\n"
            " * XMP Metadata   : Present (3 bytes)\n"
            " * Exif Metadata  : Present (4 bytes)\n"
            " * Transformations:\n"
            "    * pasp (Aspect Ratio)  : 4/3\n"
            "    * clap (Clean Aperture): W: 3000/2 (1500/1), H: 1000/1, hOff: -10/2 (-5/1), vOff: 0/1\n"
            "      * Valid, derived crop rect: X: 45, Y: 100, W: 1500, H: 1000 (upsample before cropping)\n"
            "    * irot (Rotation)      : 1\n"
            "    * imir (Mirror)        : 0 (top-to-bottom)\n"
            " * Progressive    : Unavailable\n"
            " * CLLI           : 1000, 400\n"
            " * Gain map       : Absent\n");

  image->transformFlags = AVIF_TRANSFORM_CLAP;
  // A zero denominator for the height makes the crop invalid. The dump must still print the raw
  // fraction, without dividing by it.
  image->clap = {1500, 1, 1000, 0, 0, 1, 0, 1};
  const std::string dump = Dump(image.get());
  // Stops at the word Invalid, leaving the wording of the reason open.
  EXPECT_NE(dump.find("    * clap (Clean Aperture): W: 1500/1, H: 1000/0, hOff: 0/1, vOff: 0/1\n      * Invalid: "),
            std::string::npos) << dump;
}

TEST(AvifIoDump, GainMap) {
  ImagePtr image = Described(64, 64, AVIF_PIXEL_FORMAT_YUV444);
  // A gain map without an image of its own counts as present but ignored. It belongs to the image
  // from here on and is freed with it.
  image->gainMap = avifGainMapCreate();
  std::string dump = Dump(image.get());
  // Compares from the gain map line to the end of the text. Were that line missing, find would
  // return npos and substr would throw, failing the test.
  EXPECT_EQ(dump.substr(dump.find(" * Gain map")), " * Gain map       : Present (but ignored)\n");

  // release() hands the inner image to the gain map, which destroys it; keeping it in the ImagePtr
  // as well would free it twice.
  image->gainMap->image = NewImage(32, 16, 8, AVIF_PIXEL_FORMAT_YUV400, false).release();
  image->gainMap->image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_UNSPECIFIED;
  image->gainMap->baseHdrHeadroom = {0, 1};
  // Headrooms are fractions: 6/2 is printed as 3.00 and labelled HDR, while 0/1 above gives 0.00
  // and SDR.
  image->gainMap->alternateHdrHeadroom = {6, 2};
  image->gainMap->altColorPrimaries = AVIF_COLOR_PRIMARIES_BT2020;
  image->gainMap->altTransferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_PQ;
  image->gainMap->altMatrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT2020_NCL;
  // The alternate image's depth, plane count and light levels differ from those of the base image
  // and the gain map, so each printed value can be traced to its own field.
  image->gainMap->altDepth = 10;
  image->gainMap->altPlaneCount = 3;
  image->gainMap->altCLLI = {800, 0};
  dump = Dump(image.get());
  EXPECT_EQ(dump.substr(dump.find(" * Gain map")),
            " * Gain map       : 32x16 pixels, 8 bit, YUV400, Full Range, Matrix Coeffs. 2, Base Headroom 0.00 (SDR), "
            "Alternate Headroom 3.00 (HDR)\n"
            " * Alternate image:\n"
            "    * Color Primaries: 9\n"
            "    * Transfer Char. : 16\n"
            "    * Matrix Coeffs. : 9\n"
            "    * ICC Profile    : Absent\n"
            "    * Bit Depth      : 10\n"
            "    * Planes         : 3\n"
            "    * CLLI           : 800, 0\n"
            "\n");
}

TEST(AvifIoDump, ContainerOfASequence) {
  // Two tiny frames encoded here, decoded back.
  avifEncoder* encoder = avifEncoderCreate();
  ASSERT_NE(encoder, nullptr);
  encoder->speed = AVIF_SPEED_FASTEST;
  // Expected back as the word Infinite in the repeat count line.
  encoder->repetitionCount = AVIF_REPETITION_COUNT_INFINITE;
  ImagePtr frame = Described(16, 16, AVIF_PIXEL_FORMAT_YUV420);
  // Bounds come from the plane itself: with 4:2:0 the two chroma planes of this 16x16 frame
  // measure 8x8.
  for (int plane = 0; plane < 3; ++plane) {
    for (uint32_t y = 0; y < avifImagePlaneHeight(frame.get(), plane); ++y) {
      for (uint32_t x = 0; x < avifImagePlaneWidth(frame.get(), plane); ++x) SetSample(frame.get(), plane, x, y, 128);
    }
  }
  avifRWData encoded = {nullptr, 0};
  // The same frame is added twice, each with a duration of 1, to make a sequence. The chain stops
  // at the first failure and leaves one flag, so the encoder can be destroyed before the test
  // decides whether to skip.
  const bool encodedOk = avifEncoderAddImage(encoder, frame.get(), 1, AVIF_ADD_IMAGE_FLAG_NONE) == AVIF_RESULT_OK &&
                         avifEncoderAddImage(encoder, frame.get(), 1, AVIF_ADD_IMAGE_FLAG_NONE) == AVIF_RESULT_OK &&
                         avifEncoderFinish(encoder, &encoded) == AVIF_RESULT_OK;
  avifEncoderDestroy(encoder);
  if (!encodedOk) GTEST_SKIP() << "no AV1 encoder";

  avifDecoder* decoder = avifDecoderCreate();
  // The decoder reads from this memory without copying it, so encoded must stay allocated until
  // the decoder is destroyed below.
  ASSERT_EQ(avifDecoderSetIOMemory(decoder, encoded.data, encoded.size), AVIF_RESULT_OK);
  ASSERT_EQ(avifDecoderParse(decoder), AVIF_RESULT_OK);
  StartCapture();
  // Parsing is enough for this dump; no frame has been requested from the decoder.
  avifContainerDump(decoder);
  const std::string dump = StopCapture().out;
  avifDecoderDestroy(decoder);
  avifRWDataFree(&encoded);
  // 29 characters cover the whole resolution line and the start of the next one, which shows that
  // nothing follows 16x16 on its line.
  EXPECT_EQ(dump.substr(0, 29), " * Resolution     : 16x16\n * ");
  EXPECT_NE(dump.find(" * Alpha          : Absent\n"), std::string::npos) << dump;
  // Matching both lines as one string also checks that the repeat count comes directly after the
  // gain map.
  EXPECT_NE(dump.find(" * Gain map       : Absent\n * Repeat Count   : Infinite\n"), std::string::npos) << dump;
}

TEST(AvifIoDump, VersionsDiagnosticsAndProcessors) {
  StartCapture();
  avifPrintVersions();
  const std::string versions = StopCapture().out;
  // The installed library lists several codecs, so only the shape is fixed.
  const std::string first = std::string("Version: ") + avifVersion() + " (";
  EXPECT_EQ(versions.substr(0, first.size()), first) << versions;
  // Finds the parenthesis that closes the codec list, directly followed by the libyuv line. The
  // offset of 2 used below skips that parenthesis and the newline.
  const size_t secondLine = versions.find(")\nlibyuv : ");
  ASSERT_NE(secondLine, std::string::npos) << versions;
  const std::string libyuv = versions.substr(secondLine + 2);
  // Accepts builds with and without libyuv; in both cases the output must end with an empty line.
  EXPECT_TRUE(libyuv == "libyuv : unavailable\n\n" ||
              (libyuv.starts_with("libyuv : available (") && libyuv.ends_with(")\n\n")))
      << versions;

  avifDiagnostics diag;
  // The structure is declared uninitialised, so its error text must be cleared before the first
  // dump reads it.
  avifDiagnosticsClearError(&diag);
  StartCapture();
  avifDumpDiagnostics(&diag);
  // An empty error prints nothing at all, not even the heading.
  EXPECT_EQ(StopCapture().out, "");
  snprintf(diag.error, sizeof(diag.error), "%s", "Something went wrong");
  StartCapture();
  avifDumpDiagnostics(&diag);
  EXPECT_EQ(StopCapture().out, "Diagnostics:\n * Something went wrong\n");

  // The count depends on the machine, so the test asks for no more than one processor.
  EXPECT_GE(avifQueryCPUCount(), 1);
}

}  // namespace
}  // namespace avif_io_test
