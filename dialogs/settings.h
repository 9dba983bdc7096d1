// The photo editor's settings as the dialogs' theme uses them: key files, the user settings
// folder, and the style sheets built from them. No toolkit screen is needed here.
#pragma once

#include <string>
#include <vector>

#include <glibmm/keyfile.h>
#include <glibmm/ustring.h>

namespace lumra::dialogs {

struct Settings {
  Glib::ustring theme = "Default";
  std::vector<int> background = {72, 72, 72};  // always three values, not limited to 0..255
  std::vector<int> foreground = {170, 170, 170};
  std::vector<int> highlight = {227, 146, 67};
  Glib::ustring fontFamily = "default";
  int fontSize = 10;  // points
  bool multiUser = true;
};

// Updates the record from an "options" key file; a missing or unreadable file changes nothing,
// a value of the wrong type ends the reading there.
void readOptions(const std::string& path, Settings& settings);

// The first three integers of a [Theme Colors] key, or the current colour when there are fewer.
std::vector<int> colour(const Glib::KeyFile& file, const Glib::ustring& key, const std::vector<int>& current);

// Where the per-user "options" and "icons" live.
std::string userConfigDir(const std::string& base, bool multiUser);

// The background darkened for borders and troughs; deliberately unclamped.
std::vector<int> darkColour(const std::vector<int>& background);

// The generated colour sheet: the four named colours, then an import of base/themes/_Lumra.css.
Glib::ustring colourSheet(const Settings& settings, const std::string& base);

Glib::ustring fontSheet(const Settings& settings);

}  // namespace lumra::dialogs
