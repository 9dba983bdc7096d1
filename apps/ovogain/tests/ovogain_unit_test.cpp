// ovogain's value converters and list parsing, the metadata texts, and the base swap's rewriting
// of the gain-map record.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <avif/avif_cxx.h>
#include <gtest/gtest.h>

#include "apps/ovogain/args.h"
#include "apps/ovogain/image_io.h"
#include "apps/ovogain/printmetadata_command.h"
#include "apps/ovogain/swapbase_command.h"
#include "apps/ovogain/value_helpers.h"
#include "avif/io/cpu_count.h"

namespace {

// A table of inputs for the list splitter, followed by the narrow and unsigned element types,
// where a value out of range has to fail and not wrap.
TEST(ParseList, SplitsAndReadsLikeAStream) {
  struct Case {
    const char* text;
    char separator;
    int count;
    bool ok;
    std::vector<int> values;
  };
  const Case cases[] = {
      {"2x3", 'x', 2, true, {2, 3}},
      {"2.5x3", 'x', 2, true, {2, 3}},   // each element's tail is ignored
      {" 7x 8", 'x', 2, true, {7, 8}},   // leading blanks are skipped
      {"2x", 'x', 2, false, {2}},        // a trailing separator adds no element
      {"2xx3", 'x', 3, false, {2}},      // an empty element holds no value
      {"axb", 'x', 2, false, {}},
      {"", 'x', 2, false, {}},
      {"1x2x3", 'x', 0, true, {1, 2, 3}},  // any count
      {"99999999999x1", 'x', 2, false, {}},  // out of the int range
  };
  // Each row gets its own vector, so no row sees values left by the one before.
  for (const Case& c : cases) {
    std::vector<int> values;
    EXPECT_EQ(avif::ParseList(c.text, c.separator, c.count, &values), c.ok) << c.text;
    // For refused rows only the return value is checked; the values listed there are not compared.
    if (c.ok) {
      EXPECT_EQ(values, c.values) << c.text;
    }
  }
  // 70000 does not fit the 16 bits of an unsigned short, whose largest value is 65535.
  std::vector<unsigned short> shorts;
  EXPECT_FALSE(avif::ParseList("70000,1", ',', 2, &shorts));
  // Emptied because the refused call may have left elements behind.
  shorts.clear();
  EXPECT_FALSE(avif::ParseList("-1,1", ',', 2, &shorts));  // never wrapped to 65535
  std::vector<unsigned int> unsigneds;
  // The blank before the minus matters: number parsing skips blanks, so a sign test on the first
  // character alone would miss it, and -3 would wrap to 4294967293.
  EXPECT_FALSE(avif::ParseList(" -3/1/1", '/', 3, &unsigneds));
}

// Three numbers parted by slashes, each landing in its own field. The value 16 in the middle
// differs from its neighbours, so a mixed-up order would show.
TEST(Converters, Cicp) {
  const avif::CicpConverter converter;
  const auto good = converter.from_str("9/16/9");
  ASSERT_TRUE(good.valid());
  EXPECT_EQ(good.value().color_primaries, 9);
  EXPECT_EQ(good.value().transfer_characteristics, 16);
  EXPECT_EQ(good.value().matrix_coefficients, 9);
  // 65537 is 65536 + 1, so 1 remains. The converter accepts it, whereas the light-level converter
  // refuses 70000.
  const auto truncated = converter.from_str("65537/13/6");  // only the low 16 bits are kept
  ASSERT_TRUE(truncated.valid());
  EXPECT_EQ(truncated.value().color_primaries, 1);
  // In turn: too few values, a word in place of a number, too many values, a negative one, and an
  // empty text. The message must end with the input exactly as typed.
  for (const char* bad : {"1/13", "1/x/6", "1/13/6/7", "-1/13/6", ""}) {
    const auto converted = converter.from_str(bad);
    EXPECT_FALSE(converted.valid()) << bad;
    EXPECT_EQ(converted.error(),
              std::string("Invalid CICP values, expected format: P/T/M where each value is a "
                          "positive integer, got: ") +
                  bad);
  }
}

// One test for four converters, checking the error texts as well as the values, since users see
// these messages.
TEST(Converters, ClliGridJobsAndPixelFormat) {
  const auto clli = avif::ClliConverter().from_str("1000,400");
  ASSERT_TRUE(clli.valid());
  EXPECT_EQ(clli.value().maxCLL, 1000);
  EXPECT_EQ(clli.value().maxPALL, 400);
  // Light levels are 16-bit, and a larger number is an error here rather than being cut down.
  const auto badClli = avif::ClliConverter().from_str("70000,1");
  EXPECT_EQ(badClli.error(),
            "Invalid CLLI values, expected format: maxCLL,maxPALL where both maxCLL and maxPALL "
            "are positive integers, got: 70000,1");

  const auto grid = avif::GridOptionsConverter().from_str("2x3");
  ASSERT_TRUE(grid.valid());
  EXPECT_EQ(grid.value().columns, 2);
  EXPECT_EQ(grid.value().rows, 3);
  // Both dimensions must be at least 1 and there must be exactly two: the list holds a zero, a
  // missing, an extra, an unreadable and a negative one.
  for (const char* bad : {"0x3", "2x", "2x3x4", "axb", "-2x3"}) {
    EXPECT_EQ(avif::GridOptionsConverter().from_str(bad).error(),
              std::string("Invalid grid dimensions: ") + bad);
  }

  // "all" means the machine's CPU count. Readable numbers below 1 are raised to 1, leading blanks
  // are skipped, and a tail such as the x in "4x" is ignored.
  const avif::JobsConverter jobs;
  EXPECT_EQ(jobs.from_str("all").value(), avifQueryCPUCount());
  EXPECT_EQ(jobs.from_str("0").value(), 1);
  EXPECT_EQ(jobs.from_str("-3").value(), 1);
  EXPECT_EQ(jobs.from_str("4x").value(), 4);
  EXPECT_EQ(jobs.from_str(" 3").value(), 3);
  // Text without a number and a number beyond the int range are both errors; neither is replaced
  // by a default.
  EXPECT_EQ(jobs.from_str("x").error(), "Invalid jobs value: x");
  EXPECT_EQ(jobs.from_str("99999999999").error(), "Invalid jobs value: 99999999999");
  // Thread counts no machine has are held where the codecs still start.
  EXPECT_EQ(jobs.from_str("100000").value(), avifClampJobs(100000));

  const avif::PixelFormatConverter formats;
  EXPECT_EQ(formats.from_str("444").value(), AVIF_PIXEL_FORMAT_YUV444);
  EXPECT_EQ(formats.from_str("422").value(), AVIF_PIXEL_FORMAT_YUV422);
  EXPECT_EQ(formats.from_str("420").value(), AVIF_PIXEL_FORMAT_YUV420);
  EXPECT_EQ(formats.from_str("400").value(), AVIF_PIXEL_FORMAT_YUV400);
  EXPECT_EQ(formats.from_str("411").error(), "Invalid argument value");
  // The order counts too, since the vectors are compared element by element.
  EXPECT_EQ(formats.default_choices(), (std::vector<std::string>{"444", "422", "420", "400"}));
}

// The quality rows sit on the borders between levels. Lossless and Worst are single values, 100
// and 0, so 101 falls back to High and -1 to Low.
TEST(Texts, QualityLevelsAndFractions) {
  const std::pair<int, const char*> levels[] = {{100, "Lossless"}, {101, "High"}, {80, "High"},
                                                {79, "Medium"},    {50, "Medium"}, {49, "Low"},
                                                {1, "Low"},        {-1, "Low"},    {0, "Worst"}};
  for (const auto& [quality, text] : levels) EXPECT_EQ(avif::QualityLevelString(quality), text);

  EXPECT_EQ(avif::FormatFraction(uint32_t{2}, 1), "2 (as fraction: 2/1)");
  // The braced type picks the overload. Through the unsigned one, the numerator would appear as
  // 4294967295.
  EXPECT_EQ(avif::FormatFraction(int32_t{-1}, 3), "-0.333333 (as fraction: -1/3)");
  EXPECT_EQ(avif::FormatFraction(uint32_t{7}, 0), "0 (as fraction: 7/0)");
  const avifSignedFraction channels[3] = {{1, 2}, {-3, 1}, {5, 4}};
  // Good only for texts of up to 40 characters: the subtraction is unsigned and would wrap for
  // longer ones.
  const auto padded = [](const std::string& text) {
    return text + std::string(40 - text.size(), ' ');
  };
  EXPECT_EQ(avif::FormatFractions(channels), "R " + padded("0.5 (as fraction: 1/2)") + " G " +
                                                 padded("-3 (as fraction: -3/1)") + " B " +
                                                 padded("1.25 (as fraction: 5/4)"));
}

// A small SDR image with a flat gain map: base headroom 0, alternate headroom 2.
avif::ImagePtr ImageWithGainMap(uint32_t alternateHeadroomDenominator) {
  // Failures in this helper are reported with EXPECT, because gtest's ASSERT macros need a
  // function returning void and this one returns the image.
  avif::ImagePtr image(avifImageCreate(16, 16, 8, AVIF_PIXEL_FORMAT_YUV444));
  EXPECT_EQ(avifImageAllocatePlanes(image.get(), AVIF_PLANES_YUV), AVIF_RESULT_OK);
  for (int plane = 0; plane < 3; ++plane) {
    for (uint32_t y = 0; y < 16; ++y) {
      // Filled row by row, since a row in memory may be longer than its 16 pixels. Luma is 120,
      // and 128 is neutral chroma, so the picture is a flat grey.
      memset(image->yuvPlanes[plane] + y * image->yuvRowBytes[plane], plane == 0 ? 120 : 128, 16);
    }
  }
  image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
  image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
  image->clli = {0, 0};
  // The image owns its gain map and the gain map owns its own image, so releasing the outer
  // pointer frees all three.
  image->gainMap = avifGainMapCreate();
  avifGainMap* gainMap = image->gainMap;
  gainMap->image = avifImageCreate(8, 8, 8, AVIF_PIXEL_FORMAT_YUV400);
  EXPECT_EQ(avifImageAllocatePlanes(gainMap->image, AVIF_PLANES_YUV), AVIF_RESULT_OK);
  for (uint32_t y = 0; y < 8; ++y) {
    memset(gainMap->image->yuvPlanes[0] + y * gainMap->image->yuvRowBytes[0], 200, 8);
  }
  // The alternate offsets are 1/32, 2/32 and 3/32, different for each channel, so a swap that
  // mixed up channels or sides would be caught.
  for (int c = 0; c < 3; ++c) {
    gainMap->gainMapMin[c] = {0, 1};
    gainMap->gainMapMax[c] = {2, 1};
    gainMap->gainMapGamma[c] = {1, 1};
    gainMap->baseOffset[c] = {1, 64};
    gainMap->alternateOffset[c] = {c + 1, 32};
  }
  gainMap->baseHdrHeadroom = {0, 1};
  // The caller picks the denominator: 1 gives a headroom of 2, and 0 gives the record that
  // ChangeBase must refuse.
  gainMap->alternateHdrHeadroom = {2, alternateHeadroomDenominator};
  gainMap->useBaseColorSpace = AVIF_TRUE;
  // Given primaries with unspecified transfer and matrix send ChangeBase through both the direct
  // and the fallback choices.
  gainMap->altColorPrimaries = AVIF_COLOR_PRIMARIES_BT2020;
  gainMap->altTransferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED;
  gainMap->altMatrixCoefficients = AVIF_MATRIX_COEFFICIENTS_UNSPECIFIED;
  gainMap->altDepth = 10;
  gainMap->altPlaneCount = 3;
  // Zero light levels on an HDR alternate make ChangeBase compute them.
  gainMap->altCLLI = {0, 0};
  return image;
}

// Swaps an SDR image to an HDR base, checks the new image and its record, then swaps the result
// again to see that the record returns.
TEST(ChangeBase, TheAlternateBecomesTheBase) {
  avif::ImagePtr image = ImageWithGainMap(1);
  avif::ImagePtr swapped(avifImageCreateEmpty());
  ASSERT_EQ(avif::ChangeBase(*image, 10, AVIF_PIXEL_FORMAT_YUV420, swapped.get()), AVIF_RESULT_OK);
  EXPECT_EQ(swapped->depth, 10u);
  EXPECT_EQ(swapped->yuvFormat, AVIF_PIXEL_FORMAT_YUV420);
  // Fatal on failure, because it shows that a rendering was made and not just properties copied.
  ASSERT_NE(swapped->yuvPlanes[0], nullptr);
  // Unspecified alternate values: the base's matrix, and PQ for an HDR new base.
  EXPECT_EQ(swapped->colorPrimaries, AVIF_COLOR_PRIMARIES_BT2020);
  EXPECT_EQ(swapped->transferCharacteristics, AVIF_TRANSFER_CHARACTERISTICS_PQ);
  EXPECT_EQ(swapped->matrixCoefficients, AVIF_MATRIX_COEFFICIENTS_BT601);
  // The light level of an HDR rendering without one is computed.
  EXPECT_GT(swapped->clli.maxCLL, 0);

  const avifGainMap& gainMap = *swapped->gainMap;
  // Headrooms 0/1 and 2/1 have changed places.
  EXPECT_EQ(gainMap.baseHdrHeadroom.n, 2u);
  EXPECT_EQ(gainMap.alternateHdrHeadroom.n, 0u);
  EXPECT_FALSE(gainMap.useBaseColorSpace);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(gainMap.baseOffset[c].n, c + 1);
    EXPECT_EQ(gainMap.baseOffset[c].d, 32u);
    EXPECT_EQ(gainMap.alternateOffset[c].n, 1);
    EXPECT_EQ(gainMap.alternateOffset[c].d, 64u);
    EXPECT_EQ(gainMap.gainMapMax[c].n, 2);  // min, max and gamma stay
  }
  // From here on the record must describe the old base: its BT.709 primaries, sRGB curve, 8 bits,
  // and three planes because it was 4:4:4.
  EXPECT_EQ(gainMap.altColorPrimaries, AVIF_COLOR_PRIMARIES_BT709);
  EXPECT_EQ(gainMap.altTransferCharacteristics, AVIF_TRANSFER_CHARACTERISTICS_SRGB);
  EXPECT_EQ(gainMap.altDepth, 8u);
  EXPECT_EQ(gainMap.altPlaneCount, 3u);
  ASSERT_NE(gainMap.image, nullptr);
  EXPECT_EQ(gainMap.image->width, 8u);
  ASSERT_NE(gainMap.image->yuvPlanes[0], nullptr);
  // 200 is the value the helper wrote, so the gain-map pixels were carried over and not just their
  // size.
  EXPECT_EQ(gainMap.image->yuvPlanes[0][0], 200);

  // Swapping back restores the first record's headrooms, offsets and flag.
  avif::ImagePtr back(avifImageCreateEmpty());
  // This time the target headroom is 0, so the SDR side is rendered, in the depth and format of
  // the first image.
  ASSERT_EQ(avif::ChangeBase(*swapped, 8, AVIF_PIXEL_FORMAT_YUV444, back.get()), AVIF_RESULT_OK);
  EXPECT_EQ(back->gainMap->baseHdrHeadroom.n, 0u);
  EXPECT_EQ(back->gainMap->alternateHdrHeadroom.n, 2u);
  EXPECT_TRUE(back->gainMap->useBaseColorSpace);
  // Channel 2 is checked because its alternate offset, 3/32, is different from those of the other
  // channels.
  EXPECT_EQ(back->gainMap->baseOffset[2].n, 1);
  EXPECT_EQ(back->gainMap->alternateOffset[2].n, 3);
  // This sRGB comes from the transfer recorded by the first swap, not from the fallback for
  // unspecified values.
  EXPECT_EQ(back->transferCharacteristics, AVIF_TRANSFER_CHARACTERISTICS_SRGB);
}

// The zero denominator is found after the properties are copied, and the missing gain map before
// anything is. Each case therefore gets its own empty output image.
TEST(ChangeBase, RefusesWhatItCannotSwap) {
  avif::ImagePtr zero = ImageWithGainMap(0);
  avif::ImagePtr swapped(avifImageCreateEmpty());
  EXPECT_EQ(avif::ChangeBase(*zero, 8, AVIF_PIXEL_FORMAT_YUV444, swapped.get()),
            AVIF_RESULT_INVALID_ARGUMENT);
  avif::ImagePtr plain(avifImageCreate(16, 16, 8, AVIF_PIXEL_FORMAT_YUV444));
  avif::ImagePtr other(avifImageCreateEmpty());
  EXPECT_EQ(avif::ChangeBase(*plain, 8, AVIF_PIXEL_FORMAT_YUV444, other.get()),
            AVIF_RESULT_INVALID_ARGUMENT);
}

}  // namespace
