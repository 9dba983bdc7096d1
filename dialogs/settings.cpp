/*
 * Reads theme settings from key files and turns them into style sheet text. readOptions changes
 * only the fields a file gives, so several files can be read into one Settings in turn, a later
 * one overriding an earlier one. colourSheet and fontSheet then build the CSS from the result,
 * with darkColour deriving the fourth colour. userConfigDir picks the per-user folder from the
 * environment, the multiUser setting and the base directory.
 */
#include "dialogs/settings.h"

#include <glib.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <climits>
#include <cstdlib>

namespace lumra::dialogs {
namespace {

std::string join(const std::string& a, const std::string& b) {
  gchar* joined = g_build_filename(a.c_str(), b.c_str(), nullptr);
  std::string out(joined);
  g_free(joined);
  return out;
}

// An unset variable and an empty one both give an empty string, so userConfigDir treats them
// alike.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// Needs three values in c; 72, 72, 72 becomes "rgb(72,72,72)".
std::string rgb(const char* name, const std::vector<int>& c) {
  return std::string("@define-color ") + name + " rgb(" + std::to_string(c[0]) + "," + std::to_string(c[1]) +
         "," + std::to_string(c[2]) + ");\n";
}

}  // namespace

std::vector<int> colour(const Glib::KeyFile& file, const Glib::ustring& key, const std::vector<int>& current) {
  try {
    // A missing key or a value that is no integer throws, and the catch here lets readOptions go
    // on to the next colour.
    const std::vector<int> values = file.get_integer_list("Theme Colors", key);
    if (values.size() < 3) return current;
    return {values[0], values[1], values[2]};
  } catch (const Glib::Error&) {
    return current;
  }
}

void readOptions(const std::string& path, Settings& s) {
  if (!Glib::file_test(path, Glib::FILE_TEST_IS_REGULAR)) return;
  Glib::KeyFile file;
  try {
    file.load_from_file(path, Glib::KEY_FILE_NONE);
  } catch (const Glib::Error&) {
    return;
  }
  // has_key throws for a group that is not there, which would end the reading of a file that
  // simply leaves a group out; a missing group means a missing key.
  const auto has = [&file](const char* group, const char* key) {
    return file.has_group(group) && file.has_key(group, key);
  };
  try {
    // Nothing is rolled back on an error: a FontSize that is no integer leaves the fields read
    // before it changed and skips the colours.
    if (has("General", "Theme")) s.theme = file.get_string("General", "Theme");
    if (has("General", "MultiUser")) s.multiUser = file.get_boolean("General", "MultiUser");
    if (has("GUI", "FontFamily")) s.fontFamily = file.get_string("GUI", "FontFamily");
    if (has("GUI", "FontSize")) s.fontSize = file.get_integer("GUI", "FontSize");
    if (!file.has_group("Theme Colors")) return;
    s.background = colour(file, "Background", s.background);
    s.foreground = colour(file, "Foreground", s.foreground);
    s.highlight = colour(file, "Highlight", s.highlight);
  } catch (const Glib::Error&) {
  }
}

std::string userConfigDir(const std::string& base, bool multiUser) {
  // This variable wins even when multiUser is off.
  if (const std::string dir = environment("LUMRA_SETTINGS"); !dir.empty()) return dir;
  if (!multiUser) return join(base, "mysettings");
  if (const std::string local = environment("LOCALAPPDATA"); !local.empty()) return join(local, "Lumra");
  return join(g_get_user_config_dir(), "Lumra");
}

std::vector<int> darkColour(const std::vector<int>& background) {
  const double luminance =
      (background[0] * 0.2126729 + background[1] * 0.7151521 + background[2] * 0.072175) / 255;
  // A luminance from 0.2 to 0.5 keeps this factor: the default 72, 72, 72 has about 0.28, and 7.2
  // is cut to 7.
  double factor = 0.1;
  if (luminance < 0.2) {
    // Grows from 2 to 3 as the background nears black, so the result is lighter than the
    // background: 20, 20, 20 gives 52, 52, 52.
    factor = 2 + (0.2 - luminance) / 0.2;
  } else if (luminance > 0.5) {
    // Runs from 0.2 up to 0.8 at white, where 255 gives 204.
    factor = (luminance - 0.5) * 0.6 * 2 + 0.2;
  }
  const float f = static_cast<float>(factor);
  std::vector<int> dark;
  for (int i = 0; i < 3; ++i) {
    const float v = static_cast<float>(background[i]) * f;
    // Only absurd settings reach the edges; they must not make the conversion undefined.
    dark.push_back(v >= 2147483520.0f ? INT_MAX : v <= -2147483648.0f ? INT_MIN : static_cast<int>(v));
  }
  return dark;
}

Glib::ustring colourSheet(const Settings& s, const std::string& base) {
  std::string path = join(join(base, "themes"), "_Lumra.css");
  std::string quoted;
  for (const char c : path) {
    if (c == '\\') {
      // A backslash starts an escape in a CSS string, so separators are written as slashes.
      quoted += '/';
    } else {
      // A quote in the install path would end the CSS string early.
      if (c == '"') quoted += '\\';
      quoted += c;
    }
  }
  return rgb("Lumra-bg", s.background) + rgb("Lumra-fg", s.foreground) + rgb("Lumra-hl", s.highlight) +
         rgb("Lumra-dark", darkColour(s.background)) + "@import \"" + quoted + "\";\n";
}

Glib::ustring fontSheet(const Settings& s) {
  // With "default" no family is named, which leaves the font to the toolkit and sets only the
  // size.
  if (s.fontFamily != "default")
    return Glib::ustring::compose("* { font-family: %1; font-size: %2pt}", s.fontFamily, s.fontSize);
  return Glib::ustring::compose("* { font-size: %1pt}", s.fontSize);
}

}  // namespace lumra::dialogs
