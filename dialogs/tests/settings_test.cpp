// The editor's settings files, the user settings folder and the generated style sheets.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <glib.h>

#include "dialogs/settings.h"

namespace lumra::dialogs {
namespace {

namespace fs = std::filesystem;

// Works in a temporary folder and clears both environment variables first, since a value from the
// developer's own shell would otherwise change what userConfigDir returns.
class DialogsSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lumra-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    unsetenv("LUMRA_SETTINGS");
    unsetenv("LOCALAPPDATA");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The stream is a temporary that closes within its statement, so the text is on disk before the
  // path is returned.
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  // Starts from default settings and overwrites the same file on each call, so a key missing from
  // the text shows up as its default.
  Settings read(const std::string& text) {
    Settings s;
    readOptions(write("options", text), s);
    return s;
  }

  std::string dir_;
};

// Colours keep their first three numbers, so 4;5;6;7 becomes 4, 5, 6. Values outside 0 to 255 are
// stored as read, without clamping.
TEST_F(DialogsSettings, AllKeys) {
  const Settings s = read(
      "[General]\nTheme=Dark\nMultiUser=false\n[GUI]\nFontFamily=DejaVu Sans\nFontSize=13\n"
      "[Theme Colors]\nBackground=1;2;3\nForeground=4;5;6;7\nHighlight=300;-1;0\n");
  EXPECT_EQ(s.theme, "Dark");
  EXPECT_FALSE(s.multiUser);
  EXPECT_EQ(s.fontFamily, "DejaVu Sans");
  EXPECT_EQ(s.fontSize, 13);
  EXPECT_EQ(s.background, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(s.foreground, (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(s.highlight, (std::vector<int>{300, -1, 0}));
}

// A missing file, a folder and unparsable text all leave the record as it was, and a missing group
// does not stop the others from being read.
TEST_F(DialogsSettings, MissingFileOrGroupsKeepDefaults) {
  Settings s;
  readOptions(dir_ + "/none", s);
  readOptions(dir_, s);  // a folder is not a settings file
  EXPECT_EQ(s.theme, "Default");
  EXPECT_EQ(s.background, (std::vector<int>{72, 72, 72}));
  // Only one group: the other groups' keys are simply absent, the colours are still read.
  const Settings colours = read("[Theme Colors]\nBackground=9;9;9\n");
  EXPECT_EQ(colours.background, (std::vector<int>{9, 9, 9}));
  EXPECT_EQ(colours.fontSize, 10);
  EXPECT_TRUE(colours.multiUser);
  const Settings gui = read("[GUI]\nFontSize=12\n");
  EXPECT_EQ(gui.fontSize, 12);
  EXPECT_EQ(read("not a key file [").theme, "Default");
}

// The font size that is not a number stops the reading there: the theme and font family read
// before it stay, while the valid background after it is never taken.
TEST_F(DialogsSettings, WrongTypeEndsTheFile) {
  const Settings s = read(
      "[General]\nTheme=T\n[GUI]\nFontFamily=F\nFontSize=big\n[Theme Colors]\nBackground=1;2;3\n");
  EXPECT_EQ(s.theme, "T");
  EXPECT_EQ(s.fontFamily, "F");
  EXPECT_EQ(s.fontSize, 10);
  EXPECT_EQ(s.background, (std::vector<int>{72, 72, 72}));
}

// A colour with fewer than three numbers, or with words, is skipped alone. Unlike a bad font size
// it does not end the reading, so the highlight that follows is still taken.
TEST_F(DialogsSettings, ShortOrBadColourListsKeepThePreviousColour) {
  const Settings s = read("[Theme Colors]\nBackground=1;2\nForeground=a;b;c\nHighlight=10;20;30;40\n");
  EXPECT_EQ(s.background, (std::vector<int>{72, 72, 72}));
  EXPECT_EQ(s.foreground, (std::vector<int>{170, 170, 170}));
  EXPECT_EQ(s.highlight, (std::vector<int>{10, 20, 30}));
}

// A non-empty LUMRA_SETTINGS decides the folder in both modes, while LOCALAPPDATA matters only for
// the multi-user one. Either variable set to an empty string counts as unset.
TEST_F(DialogsSettings, UserConfigDir) {
  EXPECT_EQ(userConfigDir("/opt/lumra", false), "/opt/lumra/mysettings");
  EXPECT_EQ(userConfigDir("/opt/lumra", true), std::string(g_get_user_config_dir()) + "/Lumra");
  setenv("LOCALAPPDATA", "/local", 1);
  EXPECT_EQ(userConfigDir("/opt/lumra", true), "/local/Lumra");
  EXPECT_EQ(userConfigDir("/opt/lumra", false), "/opt/lumra/mysettings");
  setenv("LOCALAPPDATA", "", 1);
  EXPECT_EQ(userConfigDir("/opt/lumra", true), std::string(g_get_user_config_dir()) + "/Lumra");
  setenv("LUMRA_SETTINGS", "/mine", 1);
  EXPECT_EQ(userConfigDir("/opt/lumra", false), "/mine");
  EXPECT_EQ(userConfigDir("/opt/lumra", true), "/mine");
  setenv("LUMRA_SETTINGS", "", 1);
  EXPECT_EQ(userConfigDir("/opt/lumra", false), "/opt/lumra/mysettings");
  // The environment belongs to the process, not to the fixture, so these values would otherwise
  // reach later tests.
  unsetenv("LUMRA_SETTINGS");
  unsetenv("LOCALAPPDATA");
}

// The scaling depends on the whole colour, not on each channel alone: 255 becomes 204 in white but
// 672 in pure blue. Results may therefore exceed 255. Black stays black, and huge channels stop at
// the largest int instead of overflowing.
TEST(DialogsSheets, DarkColourBands) {
  const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
      {{72, 72, 72}, {7, 7, 7}},       {{30, 30, 30}, {72, 72, 72}},      {{255, 255, 255}, {204, 204, 204}},
      {{128, 128, 128}, {25, 25, 25}}, {{0, 0, 255}, {0, 0, 672}},        {{0, 0, 0}, {0, 0, 0}},
      {{2000000000, 2000000000, 2000000000}, {2147483647, 2147483647, 2147483647}},
  };
  for (const auto& [background, dark] : cases) EXPECT_EQ(darkColour(background), dark) << background[0];
}

// The quote in the base path must come out escaped, or it would end the import string early. The
// dark colour is not a setting but is derived from the background, 72 giving 7.
TEST(DialogsSheets, ColourSheet) {
  const Settings s;
  EXPECT_EQ(colourSheet(s, "/opt/lu\"mra").raw(),
            "@define-color Lumra-bg rgb(72,72,72);\n"
            "@define-color Lumra-fg rgb(170,170,170);\n"
            "@define-color Lumra-hl rgb(227,146,67);\n"
            "@define-color Lumra-dark rgb(7,7,7);\n"
            "@import \"/opt/lu\\\"mra/themes/_Lumra.css\";\n");
}

// With no family set, the declaration is left out entirely, so the family is not overridden by an
// empty value.
TEST(DialogsSheets, FontSheet) {
  Settings s;
  EXPECT_EQ(fontSheet(s), "* { font-size: 10pt}");
  s.fontFamily = "DejaVu Serif";
  s.fontSize = 14;
  EXPECT_EQ(fontSheet(s), "* { font-family: DejaVu Serif; font-size: 14pt}");
}

}  // namespace
}  // namespace lumra::dialogs
