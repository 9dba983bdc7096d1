// Colour hints completing what an input file does not say.
#include "jxl/extras/color_hints.h"

#include <gtest/gtest.h>

namespace jxl {
namespace extras {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ApplyColorHintsTest, WithoutHintsTheColourIsSrgb) {
  for (const bool gray : {false, true}) {
    PackedPixelFile ppf;
    ASSERT_TRUE(ApplyColorHints(ColorHints(), false, gray, &ppf));
    EXPECT_EQ(ppf.color_encoding.color_space, gray ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB);
    EXPECT_EQ(ppf.color_encoding.white_point, JXL_WHITE_POINT_D65);
    EXPECT_EQ(ppf.color_encoding.primaries, JXL_PRIMARIES_SRGB);
    EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_SRGB);
    // ApplyColorHints does not write the intent, so this is the value a new PackedPixelFile starts
    // with.
    EXPECT_EQ(ppf.color_encoding.rendering_intent, JXL_RENDERING_INTENT_PERCEPTUAL);
  }
}

// Each block has its own hints and its own file, so no case depends on what another one set.
TEST(ApplyColorHintsTest, ColourHints) {
  {
    ColorHints hints;
    hints.Add("color_space", "RGB_D65_DCI_Rel_Lin");
    PackedPixelFile ppf;
    ASSERT_TRUE(ApplyColorHints(hints, false, false, &ppf));
    // The third part of the description names the primaries: DCI there selects P3, and Lin at the
    // end the linear transfer function.
    EXPECT_EQ(ppf.color_encoding.primaries, JXL_PRIMARIES_P3);
    EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_LINEAR);
  }
  {
    ColorHints hints;
    hints.Add("color_space", "sRGB");
    PackedPixelFile ppf;
    // The description itself is well formed; the failure comes from an RGB space meeting a grey
    // image. The next block tests the reverse.
    EXPECT_FALSE(ApplyColorHints(hints, false, /*is_gray=*/true, &ppf));
  }
  {
    ColorHints hints;
    hints.Add("color_space", "Gra_D65_Rel_SRG");
    PackedPixelFile ppf;
    EXPECT_FALSE(ApplyColorHints(hints, false, /*is_gray=*/false, &ppf));
  }
  {
    ColorHints hints;
    hints.Add("color_space", "no such space");
    PackedPixelFile ppf;
    EXPECT_FALSE(ApplyColorHints(hints, false, false, &ppf));
  }
  {
    ColorHints hints;
    hints.Add("icc", "profile bytes");
    hints.Add("unknown_key", "ignored");
    PackedPixelFile ppf;
    ASSERT_TRUE(ApplyColorHints(hints, false, false, &ppf));
    EXPECT_EQ(ppf.icc, Bytes("profile bytes"));
    EXPECT_EQ(ppf.primary_color_representation, ColorRepresentation::kIccIsPrimary);
    // The default would have written JXL_TRANSFER_FUNCTION_SRGB, so 0 shows that the encoding was
    // left alone.
    EXPECT_EQ(ppf.color_encoding.transfer_function, 0);  // no sRGB default over the profile
  }
}

TEST(ApplyColorHintsTest, MetadataHintsApplyInOrder) {
  ColorHints hints;
  hints.Add("exif", "first");
  hints.Add("xmp", "<x/>");
  hints.Add("jumbf", "j");
  hints.Add("exif", "second");
  hints.Add("icc", "ignored when the colour is known");
  hints.Add("color_space", "also ignored");
  for (const bool already_set : {false, true}) {
    SCOPED_TRACE(already_set);
    PackedPixelFile ppf;
    // Values set beforehand reveal what gets overwritten: the profile must survive when the colour
    // is known, and the old jumbf blob must be replaced in both runs.
    ppf.icc = Bytes("own");
    ppf.metadata.jumbf = Bytes("old");
    if (already_set) {
      ASSERT_TRUE(ApplyColorHints(hints, true, false, &ppf));
      EXPECT_EQ(ppf.icc, Bytes("own"));
      EXPECT_EQ(ppf.primary_color_representation, ColorRepresentation::kColorEncodingIsPrimary);
    } else {
      // The metadata hints stand before the failing "color_space" in the list, so they have been
      // applied when the error returns and the checks below hold in both runs. Moving
      // "color_space" ahead of them would break those checks.
      EXPECT_FALSE(ApplyColorHints(hints, false, false, &ppf));  // "also ignored" is no space
    }
    EXPECT_EQ(ppf.metadata.exif, Bytes("second"));
    EXPECT_EQ(ppf.metadata.xmp, Bytes("<x/>"));
    EXPECT_EQ(ppf.metadata.jumbf, Bytes("j"));
  }
  // An empty value empties the blob.
  ColorHints strip;
  strip.Add("exif", "");
  PackedPixelFile ppf;
  ppf.metadata.exif = Bytes("data");
  // With the colour already set, only the metadata path runs.
  ASSERT_TRUE(ApplyColorHints(strip, true, false, &ppf));
  EXPECT_TRUE(ppf.metadata.exif.empty());
}

}  // namespace
}  // namespace extras
}  // namespace jxl
