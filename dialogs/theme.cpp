// The editor's look for the dialogs: theme colours or a theme sheet, the font, and icon folders.
#include <gdkmm/screen.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include "dialogs/dialogs.h"
#include "dialogs/path_utils.h"
#include "dialogs/settings.h"

namespace lumra::dialogs {
namespace {

// Loads a sheet from a file or from text and registers it for the whole screen. A load that throws
// skips the registration, so a broken sheet costs its styling but does not stop the dialog.
void addProvider(const Glib::RefPtr<Gdk::Screen>& screen, const Glib::ustring& text, bool isPath, int priority) {
  try {
    auto provider = Gtk::CssProvider::create();
    if (isPath) {
      provider->load_from_path(text);
    } else {
      provider->load_from_data(text);
    }
    Gtk::StyleContext::add_provider_for_screen(screen, provider, priority);
  } catch (const Glib::Error&) {
  }
}

}  // namespace

void applyTheme(const char* argv0) {
  const Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default();
  // Without a display there is nothing to style.
  if (!screen) return;
  const Glib::RefPtr<Gtk::Settings> screenSettings = Gtk::Settings::get_for_screen(screen);
  screenSettings->property_gtk_theme_name() = "Adwaita";
  screenSettings->property_gtk_application_prefer_dark_theme() = true;

  const std::string base = lumra::utils::getExecutablePath(argv0);
  Settings settings;
  readOptions(Glib::build_filename(base, "options"), settings);
  // The order matters: the first file's multiUser picks the folder of the second, and the second
  // is read into the same record, so the user's values replace the installed ones.
  readOptions(Glib::build_filename(userConfigDir(base, settings.multiUser), "options"), settings);

  const std::string themeFile = Glib::build_filename(base, "themes", settings.theme + ".css");
  // The colours from the options take effect only without a usable theme sheet, that is for
  // 'Default' or when the named file does not exist.
  if (settings.theme != "Default" && Glib::file_test(themeFile, Glib::FILE_TEST_EXISTS)) {
    addProvider(screen, themeFile, true, GTK_STYLE_PROVIDER_PRIORITY_USER);
  } else {
    addProvider(screen, colourSheet(settings, base), false, GTK_STYLE_PROVIDER_PRIORITY_USER);
  }
  // Application priority ranks below the user priority given above, so a theme sheet that sets its
  // own font wins over this one.
  addProvider(screen, fontSheet(settings), false, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  try {
    Gtk::IconTheme::get_default()->append_search_path(Glib::build_filename(base, "images"));
  } catch (const Glib::Exception&) {
  }
  // Kept apart from the block above, so a failure there does not prevent the user's icons from
  // loading.
  try {
    const std::string icons = Glib::build_filename(userConfigDir(base, settings.multiUser), "icons");
    // GTK recognises an icon theme by its index.theme, so the switch happens only when that file
    // is present.
    if (Glib::file_test(Glib::build_filename(icons, "Lumra-folders", "index.theme"), Glib::FILE_TEST_IS_REGULAR)) {
      Gtk::IconTheme::get_default()->append_search_path(icons);
      Gtk::Settings::get_default()->property_gtk_icon_theme_name() = "Lumra-folders";
    }
  } catch (const Glib::Exception&) {
  }
}

}  // namespace lumra::dialogs
