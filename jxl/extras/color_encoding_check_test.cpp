#include "jxl/extras/color_encoding_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "jxl/extras/color_description.h"

namespace jxl {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ChromaticityTest, RealColoursOnly) {
  EXPECT_TRUE(ChromaticityIsValid(0.3127, 0.329));
  EXPECT_TRUE(ChromaticityIsValid(1e-5, 1 - 1e-5));  // on the edge x + y = 1
  EXPECT_TRUE(ChromaticityIsValid(0.5, 0.5));
  for (const auto& [x, y] : {std::pair{0.0, 0.3}, {0.3, 0.0}, {-0.1, 0.3}, {0.7, 0.4}, {1.0, 1e-5},
                             {1.5, 0.1}, {kNaN, 0.3}, {0.3, kInf}, {kInf, kInf}}) {
    EXPECT_FALSE(ChromaticityIsValid(x, y)) << x << ", " << y;
  }
}

JxlColorEncoding Parsed(const std::string& description) {
  JxlColorEncoding encoding;
  EXPECT_TRUE(ParseDescription(description, &encoding)) << description;
  return encoding;
}

struct Case {
  const char* description;
  bool representable;
};

// Each refused case below either made the library abort the process or refuse the encoding.
TEST(ColorEncodingCheckTest, DescriptionTable) {
  const Case cases[] = {
      {"sRGB", true},
      {"ProPhoto", true},  // a blue primary with y = 0.000105
      {"Adobe98", true},
      {"DisplayP3", true},
      {"Rec2100PQ", true},
      {"RGB_EER_DCI_Rel_SRG", true},
      {"Gra_D65_Rel_SRG", true},
      {"RGB_0.3127;0.329_0.64;0.33;0.3;0.6;0.15;0.06_Rel_SRG", true},
      // White points: off the chromaticity diagram, or so near y = 0 that XYZ overflows a profile.
      {"RGB_1;0.00001_SRG_Rel_SRG", false},
      {"Gra_1;0.00001_Rel_SRG", false},
      {"RGB_0;0_SRG_Rel_SRG", false},
      {"RGB_Cst_SRG_Rel_SRG", false},
      {"RGB_0.3;0_SRG_Rel_SRG", false},
      {"RGB_-0.3;0.3_SRG_Rel_SRG", false},
      {"RGB_inf;0.3_SRG_Rel_SRG", false},
      {"Gra_0.3;0.00001_Rel_SRG", false},
      {"Gra_0.00001;0.5_Rel_SRG", true},
      // Primaries: collinear, nearly so, outside the diagram, or unset.
      {"RGB_D65_0.1;0.1;0.2;0.2;0.3;0.3_Rel_SRG", false},
      {"RGB_D65_0.1;0.1;0.2;0.2;0.3;0.300001_Rel_SRG", false},
      {"RGB_D65_0.1;0.1;0.2;0.2;0.3;0.30001_Rel_SRG", true},
      {"RGB_D65_0.00001;0.00001;0.00002;0.00002;0.00003;0.00013_Rel_SRG", false},
      {"RGB_D65_0.7;0.4;0.3;0.6;0.15;0.06_Rel_SRG", false},
      {"RGB_D65_1;0;0;1;0;0_Rel_SRG", false},
      {"RGB_D65_1e300;0.33;0.3;0.6;0.15;0.06_Rel_SRG", false},
      {"RGB_D65_Cst_Rel_SRG", false},
      // Gammas: the library takes 1/8192 to 1.
      {"RGB_D65_SRG_Rel_g0", false},
      {"RGB_D65_SRG_Rel_g0.0001220", false},
      {"RGB_D65_SRG_Rel_g0.0001221", true},
      {"RGB_D65_SRG_Rel_g1", true},
      {"RGB_D65_SRG_Rel_g1.0001", false},
      {"RGB_D65_SRG_Rel_g-0.5", false},
      {"RGB_D65_SRG_Rel_ginf", false},
      {"Gra_D65_Rel_g2.5", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColorEncodingIsRepresentable(Parsed(c.description)), c.representable)
        << c.description;
  }
}

TEST(ColorEncodingCheckTest, OnlyTheFieldsInUseAreJudged) {
  JxlColorEncoding grey = Parsed("Gra_D65_Rel_SRG");
  grey.primaries = JXL_PRIMARIES_CUSTOM;  // all coordinates 0, but grey has no primaries
  EXPECT_TRUE(ColorEncodingIsRepresentable(grey));

  JxlColorEncoding encoding = Parsed("sRGB");
  encoding.white_point_xy[0] = kNaN;  // not custom, so not read
  encoding.gamma = 0;                 // not a gamma transfer function
  EXPECT_TRUE(ColorEncodingIsRepresentable(encoding));
  encoding.gamma = kNaN;
  encoding.transfer_function = JXL_TRANSFER_FUNCTION_GAMMA;
  EXPECT_FALSE(ColorEncodingIsRepresentable(encoding));

  JxlColorEncoding unknown = Parsed("sRGB");
  unknown.white_point = static_cast<JxlWhitePoint>(5);
  EXPECT_FALSE(ColorEncodingIsRepresentable(unknown));
  unknown = Parsed("sRGB");
  unknown.primaries = static_cast<JxlPrimaries>(0);
  EXPECT_FALSE(ColorEncodingIsRepresentable(unknown));
}

}  // namespace
}  // namespace jxl
