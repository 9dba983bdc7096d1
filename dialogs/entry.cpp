// The text entry: the typed line is the answer.
#include <gtkmm/entry.h>

#include "dialogs/dialogs.h"
#include "dialogs/frame.h"

namespace lumra::dialogs {

int runEntry(const Args& args) {
  Gtk::Dialog dialog;
  applyFrame(dialog, args, "Add a new entry");
  dialog.set_resizable(false);
  prepareContent(dialog, args);

  Gtk::Entry entry;
  entry.set_text(args.entryText);
  entry.set_visibility(!args.hideText);
  // Enter in the field triggers the dialog's default button, which addCancelOk() makes OK.
  entry.set_activates_default(true);
  dialog.get_content_area()->pack_start(entry, Gtk::PACK_SHRINK);

  addCancelOk(dialog, args);
  const int response = runDialog(dialog, args);
  // Cancel, closing and timeout print nothing; an empty entry confirmed with OK still prints an
  // empty line.
  if (!accepted(response)) return exitStatus(response);
  return printAnswer(entry.get_text());
}

}  // namespace lumra::dialogs
