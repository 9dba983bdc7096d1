// Textual colour descriptions.
#include "jxl/extras/color_description.h"

#include <gtest/gtest.h>

namespace jxl {
namespace {

// The fields compared for each accepted description. Coordinates are left out; the
// CustomCoordinates test checks them.
struct Parsed {
  JxlColorSpace color_space;
  JxlWhitePoint white_point;
  JxlPrimaries primaries;
  JxlRenderingIntent intent;
  JxlTransferFunction transfer;
  double gamma;
};

// When ok is false, expected is left empty and not looked at.
struct Case {
  const char* description;
  bool ok;
  Parsed expected;
};

constexpr JxlTransferFunction kGamma = JXL_TRANSFER_FUNCTION_GAMMA;
// Shared by the "sRGB" row and its long form, so the alias and its expansion must give the same
// result. Gamma is 0 because only gamma curves set it.
const Parsed kSrgb = {JXL_COLOR_SPACE_RGB, JXL_WHITE_POINT_D65, JXL_PRIMARIES_SRGB,
                      JXL_RENDERING_INTENT_RELATIVE, JXL_TRANSFER_FUNCTION_SRGB, 0};

TEST(ParseDescriptionTest, Table) {
  // Accepted rows come first. A zero cast to JxlPrimaries stands for primaries that were not
  // written, as for gray and XYB. The refused rows fail at different stages: "XYB" lacks an
  // intent, "RGB_D65_SRG_Rel" lacks a transfer function, "g1e999" overflows a double, and the list
  // ending in 0.15 has five numbers where six are needed. "sRGB_" fails because an alias must
  // match the whole string.
  const Case cases[] = {
      {"sRGB", true, kSrgb},
      {"RGB_D65_SRG_Rel_SRG", true, kSrgb},
      {"DisplayP3", true, {JXL_COLOR_SPACE_RGB, JXL_WHITE_POINT_D65, JXL_PRIMARIES_P3,
                           JXL_RENDERING_INTENT_RELATIVE, JXL_TRANSFER_FUNCTION_SRGB, 0}},
      {"Rec2100PQ", true, {JXL_COLOR_SPACE_RGB, JXL_WHITE_POINT_D65, JXL_PRIMARIES_2100,
                           JXL_RENDERING_INTENT_RELATIVE, JXL_TRANSFER_FUNCTION_PQ, 0}},
      {"Rec2100HLG", true, {JXL_COLOR_SPACE_RGB, JXL_WHITE_POINT_D65, JXL_PRIMARIES_2100,
                            JXL_RENDERING_INTENT_RELATIVE, JXL_TRANSFER_FUNCTION_HLG, 0}},
      {"Adobe98", true, {JXL_COLOR_SPACE_RGB, JXL_WHITE_POINT_D65, JXL_PRIMARIES_CUSTOM,
                         JXL_RENDERING_INTENT_RELATIVE, kGamma, 256.0 / 563.0}},
      {"ProPhoto", true, {JXL_COLOR_SPACE_RGB, JXL_WHITE_POINT_CUSTOM, JXL_PRIMARIES_CUSTOM,
                          JXL_RENDERING_INTENT_RELATIVE, kGamma, 1 / 1.8}},
      {"Gra_D65_Rel_g0.4545", true, {JXL_COLOR_SPACE_GRAY, JXL_WHITE_POINT_D65,
                                     static_cast<JxlPrimaries>(0), JXL_RENDERING_INTENT_RELATIVE,
                                     kGamma, 0.4545}},
      {"Gra_D65_Rel_SRG", true, {JXL_COLOR_SPACE_GRAY, JXL_WHITE_POINT_D65,
                                 static_cast<JxlPrimaries>(0), JXL_RENDERING_INTENT_RELATIVE,
                                 JXL_TRANSFER_FUNCTION_SRGB, 0}},
      {"XYB_Per", true, {JXL_COLOR_SPACE_XYB, JXL_WHITE_POINT_D65, static_cast<JxlPrimaries>(0),
                         JXL_RENDERING_INTENT_PERCEPTUAL, kGamma, 1.0 / 3.0}},
      {"CS?_EER_202_Abs_TF?", true, {JXL_COLOR_SPACE_UNKNOWN, JXL_WHITE_POINT_E,
                                     JXL_PRIMARIES_2100, JXL_RENDERING_INTENT_ABSOLUTE,
                                     JXL_TRANSFER_FUNCTION_UNKNOWN, 0}},
      {"RGB_DCI_DCI_Sat_DCI", true, {JXL_COLOR_SPACE_RGB, JXL_WHITE_POINT_DCI, JXL_PRIMARIES_P3,
                                     JXL_RENDERING_INTENT_SATURATION, JXL_TRANSFER_FUNCTION_DCI,
                                     0}},
      {"RGB_Cst_Cst_Per_709", true, {JXL_COLOR_SPACE_RGB, JXL_WHITE_POINT_CUSTOM,
                                     JXL_PRIMARIES_CUSTOM, JXL_RENDERING_INTENT_PERCEPTUAL,
                                     JXL_TRANSFER_FUNCTION_709, 0}},
      {"RGB_D65_SRG_Rel_g0", true, {JXL_COLOR_SPACE_RGB, JXL_WHITE_POINT_D65, JXL_PRIMARIES_SRGB,
                                    JXL_RENDERING_INTENT_RELATIVE, kGamma, 0}},
      {"RGB_D65_SRG_Rel_g-2.5e0x", true, {JXL_COLOR_SPACE_RGB, JXL_WHITE_POINT_D65,
                                          JXL_PRIMARIES_SRGB, JXL_RENDERING_INTENT_RELATIVE,
                                          kGamma, -2.5}},
      {"RGB_D65_SRG_Rel_Lin_ignored_tail", true, {JXL_COLOR_SPACE_RGB, JXL_WHITE_POINT_D65,
                                                  JXL_PRIMARIES_SRGB,
                                                  JXL_RENDERING_INTENT_RELATIVE,
                                                  JXL_TRANSFER_FUNCTION_LINEAR, 0}},
      {"XYB", false, {}},
      {"RGB_D65_SRG_Rel", false, {}},
      {"RGB_D65_SRG_Rel_gabc", false, {}},
      {"RGB_D65_SRG_Rel_g", false, {}},
      {"RGB_D65_SRG_Rel_gnan", false, {}},
      {"RGB_D65_SRG_Rel_g1e999", false, {}},
      {"rgb_d65_srg_rel_srg", false, {}},
      {"srgb", false, {}},
      {"sRGB_", false, {}},
      {"", false, {}},
      {"RGB_0.3127_SRG_Per_Lin", false, {}},
      {"RGB_0.3127;_SRG_Per_Lin", false, {}},
      {"RGB_D65_0.64;0.33;0.3;0.6;0.15_Per_Lin", false, {}},
      {"RGB_D65_SRG_Foo_Lin", false, {}},
      {"HSV_D65_SRG_Rel_SRG", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // Left uninitialised on purpose of the check: the zero gammas and primaries expected above
    // hold only if ParseDescription clears the struct itself.
    JxlColorEncoding e;
    const Status status = ParseDescription(c.description, &e);
    // A mismatch ends the whole test, so the rows after it are not run; the trace names the
    // description at fault.
    ASSERT_EQ(status.ok(), c.ok);
    // After a refusal the encoding may be partly filled, so its fields are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(e.color_space, c.expected.color_space);
    EXPECT_EQ(e.white_point, c.expected.white_point);
    EXPECT_EQ(e.primaries, c.expected.primaries);
    EXPECT_EQ(e.rendering_intent, c.expected.intent);
    EXPECT_EQ(e.transfer_function, c.expected.transfer);
    EXPECT_DOUBLE_EQ(e.gamma, c.expected.gamma);
  }
}

// One encoding is reused for all the calls, so values left by an earlier description would show up
// in the later checks.
TEST(ParseDescriptionTest, CustomCoordinates) {
  JxlColorEncoding e;
  // White point numbers are x, then y, separated by ';' because '_' already separates the tokens.
  ASSERT_TRUE(ParseDescription("RGB_0.3127;0.329_SRG_Per_Lin", &e));
  EXPECT_EQ(e.white_point, JXL_WHITE_POINT_CUSTOM);
  EXPECT_DOUBLE_EQ(e.white_point_xy[0], 0.3127);
  EXPECT_DOUBLE_EQ(e.white_point_xy[1], 0.329);

  // The seventh number, 9, is beyond the six needed and must be ignored rather than refused.
  ASSERT_TRUE(ParseDescription("RGB_D65_0.64;0.33;0.3;0.6;0.15;0.06;9_Per_Lin", &e));
  EXPECT_EQ(e.primaries, JXL_PRIMARIES_CUSTOM);
  EXPECT_DOUBLE_EQ(e.primaries_red_xy[0], 0.64);
  // The numbers fill red, green and blue in pairs, so the fourth one, 0.6, is green y and the
  // sixth, 0.06, is blue y.
  EXPECT_DOUBLE_EQ(e.primaries_green_xy[1], 0.6);
  EXPECT_DOUBLE_EQ(e.primaries_blue_xy[1], 0.06);

  // Here the coordinates come from the built-in constants, reached through the alias and the names
  // "D50" and "Pro". Checking the first and last primaries catches a shifted order.
  ASSERT_TRUE(ParseDescription("ProPhoto", &e));
  EXPECT_DOUBLE_EQ(e.white_point_xy[0], 0.345669);
  EXPECT_DOUBLE_EQ(e.white_point_xy[1], 0.358496);
  EXPECT_DOUBLE_EQ(e.primaries_red_xy[0], 0.734699);
  EXPECT_DOUBLE_EQ(e.primaries_blue_xy[1], 0.000105);

  // Both green values are checked, since swapping x and y would still give a plausible pair.
  ASSERT_TRUE(ParseDescription("Adobe98", &e));
  EXPECT_DOUBLE_EQ(e.primaries_green_xy[0], 0.21);
  EXPECT_DOUBLE_EQ(e.primaries_green_xy[1], 0.71);

  // "Cst" names a custom value without coordinates: they are left at zero.
  ASSERT_TRUE(ParseDescription("RGB_Cst_Cst_Rel_SRG", &e));
  // The Adobe98 call just before left 0.64 in red x, so a zero there shows that each call starts
  // from a cleared encoding.
  EXPECT_EQ(e.white_point_xy[0], 0);
  EXPECT_EQ(e.primaries_red_xy[0], 0);
}

}  // namespace
}  // namespace jxl
