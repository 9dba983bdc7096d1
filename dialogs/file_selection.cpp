// The file chooser: one or more paths, or a folder, printed on one line.
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filechooserdialog.h>

#include "dialogs/dialogs.h"
#include "dialogs/frame.h"
#include "dialogs/text.h"

namespace lumra::dialogs {

int runFileSelection(const Args& args) {
  // The sum matches GTK's action values: 0 opens a file, 1 saves, 2 selects a folder, and 3, from
  // both flags, creates a folder.
  const auto action = static_cast<Gtk::FileChooserAction>((args.directory ? 2 : 0) + (args.save ? 1 : 0));
  Gtk::FileChooserDialog dialog("", action);
  applyFrame(dialog, args, args.save ? "Select a file to save" : "Select a file");
  if (args.width <= 0 && args.height <= 0) dialog.set_default_size(800, 500);

  addCancelOk(dialog, args, args.save ? "_Save" : "_Open");
  // GTK does not allow multiple selection when saving, so --save overrides --multiple.
  dialog.set_select_multiple(args.multiple && !args.save);
  dialog.set_do_overwrite_confirmation(args.confirmOverwrite);

  bool first = true;
  for (const Glib::ustring& value : args.fileFilters) {
    const FilterSpec spec = splitFilter(value);
    auto filter = Gtk::FileFilter::create();
    filter->set_name(spec.name);
    for (const Glib::ustring& pattern : spec.patterns) filter->add_pattern(pattern);
    dialog.add_filter(filter);
    // Preselects the first filter given; the others remain available in the chooser.
    if (first) dialog.set_filter(filter);
    first = false;
  }

  if (!args.filename.empty()) {
    std::string path = args.filename;
    // A relative name is taken from the current directory, since the chooser calls below need
    // absolute paths.
    if (!Glib::path_is_absolute(path)) path = Glib::build_filename(Glib::get_current_dir(), path);
    if (Glib::file_test(path, Glib::FILE_TEST_IS_DIR)) {
      dialog.set_current_folder(path);
    } else if (args.save) {
      // The file to save need not exist yet, so folder and name are set separately: "/tmp/new.png"
      // becomes "/tmp" and "new.png".
      dialog.set_current_folder(Glib::path_get_dirname(path));
      dialog.set_current_name(Glib::path_get_basename(path));
    } else {
      dialog.set_filename(path);
    }
  }

  const int response = runDialog(dialog, args);
  if (!accepted(response)) return exitStatus(response);
  const std::vector<std::string> names = dialog.get_filenames();
  // Accepted without any path counts as a cancel, so no empty line is printed.
  if (names.empty()) return 1;
  Glib::ustring line;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) line += args.separator;
    line += names[i];
  }
  return printAnswer(line);
}

}  // namespace lumra::dialogs
