/*
 * Checks the printed colour-encoding lines against exact expected text, and the name tables at
 * their limits. Each report case builds a JxlColorEncoding from plain numbers, prints it with
 * standard output captured and compares the whole result, so line order, indentation and omitted
 * lines count as well as the names.
 */
#include "jxl/zellinfo/color_encoding_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "jxl/zellinfo/names.h"

namespace zellinfo {
namespace {

std::string Report(const char* prefix, const JxlColorEncoding& encoding) {
  testing::internal::CaptureStdout();
  PrintColorEncoding(prefix, encoding);
  // Pushes text still in the stdio buffer out to the captured stream before it is read back.
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

JxlColorEncoding Encoding(uint32_t space, uint32_t white, uint32_t primaries, uint32_t transfer,
                          uint32_t intent) {
  // Value initialization zeroes the chromaticities and gamma, so a case sets them only when it
  // needs them.
  JxlColorEncoding e{};
  // The casts let a case hold numbers that have no enumerator, such as white point 3.
  e.color_space = static_cast<JxlColorSpace>(space);
  e.white_point = static_cast<JxlWhitePoint>(white);
  e.primaries = static_cast<JxlPrimaries>(primaries);
  e.transfer_function = static_cast<JxlTransferFunction>(transfer);
  e.rendering_intent = static_cast<JxlRenderingIntent>(intent);
  return e;
}

struct Case {
  const char* name;
  JxlColorEncoding encoding;
  const char* prefix;
  const char* expected;
};

TEST(ZellinfoColorEncoding, Lines) {
  // White point 2 and primaries 2 are "Custom", so the report adds the coordinates set below;
  // transfer function 65535 is expected to print the gamma value instead of a table name. Numbers
  // come out with six decimals: 0.3127 becomes 0.312700.
  JxlColorEncoding custom = Encoding(0, 2, 2, 65535, 3);
  custom.white_point_xy[0] = 0.3127;
  custom.white_point_xy[1] = 0.329;
  custom.primaries_red_xy[0] = 0.64;
  custom.primaries_red_xy[1] = 0.33;
  custom.primaries_green_xy[0] = 0.3;
  custom.primaries_green_xy[1] = 0.6;
  custom.primaries_blue_xy[0] = 0.15;
  custom.primaries_blue_xy[1] = 0.06;
  custom.gamma = 0.454545;

  const Case cases[] = {
      {"sRGB", Encoding(0, 1, 1, 13, 1), "",
       "Color space: RGB\nWhite point: D65\nPrimaries: sRGB\nTransfer function: sRGB\n"
       "Rendering intent: Relative\n"},
      {"custom chromaticities and gamma", custom, "",
       "Color space: RGB\nWhite point: Custom (x=0.312700,y=0.329000)\n"
       "Primaries: Custom - red(x=0.640000,y=0.330000), green(x=0.300000,y=0.600000), "
       "blue(x=0.150000,y=0.060000)\nTransfer function: gamma(0.454545)\n"
       "Rendering intent: Absolute\n"},
      {"grayscale has no primaries line", Encoding(1, 11, 9, 16, 0), "  ",
       "  Color space: Grayscale\n  White point: P3\n  Transfer function: PQ\n"
       "  Rendering intent: Perceptual\n"},
      {"XYB has no primaries line", Encoding(2, 10, 1, 8, 2), "",
       "Color space: XYB\nWhite point: E\nTransfer function: Linear\n"
       "Rendering intent: Saturation\n"},
      {"unknown space keeps primaries", Encoding(3, 1, 11, 18, 0), "",
       "Color space: Unknown\nWhite point: D65\nPrimaries: P3\nTransfer function: HLG\n"
       "Rendering intent: Perceptual\n"},
      {"transfer 14 has an empty name", Encoding(0, 1, 1, 14, 1), "",
       "Color space: RGB\nWhite point: D65\nPrimaries: sRGB\nTransfer function: \n"
       "Rendering intent: Relative\n"},
      // Values the enumerations can hold but that have no name.
      {"values without a name", Encoding(0, 3, 0, 19, 1), "",
       "Color space: RGB\nWhite point: ERROR\nPrimaries: ERROR\nTransfer function: ERROR\n"
       "Rendering intent: Relative\n"},
  };
  for (const Case& c : cases) {
    // The case name goes into the failure message because all cases share this line; a mismatch
    // does not stop the remaining cases.
    EXPECT_EQ(Report(c.prefix, c.encoding), c.expected) << c.name;
  }
}

// Pairs the last valid value with the first one past it where both matter: 16 and 17 for extra
// channels, 8 and 9 for orientations.
TEST(ZellinfoNames, EdgesOfTheTables) {
  EXPECT_STREQ(ExtraChannelTypeName(7), "Reserved0");
  EXPECT_STREQ(ExtraChannelTypeName(16), "Optional");
  EXPECT_STREQ(ExtraChannelTypeName(17), "Unknown, please update your libjxl");
  EXPECT_STREQ(TransferFunctionName(17), "DCI");
  EXPECT_EQ(OrientationName(0), nullptr);
  EXPECT_STREQ(OrientationName(8), "90 degrees counter-clockwise");
  EXPECT_EQ(OrientationName(9), nullptr);
  EXPECT_STREQ(ColorSpaceName(4), "ERROR");
  EXPECT_STREQ(RenderingIntentName(4), "ERROR");
  EXPECT_STREQ(WhitePointName(12), "ERROR");
}

}  // namespace
}  // namespace zellinfo
