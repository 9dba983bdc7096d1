// Information, warning, error and question dialogs: they answer only with the exit status.
#include <gtkmm/messagedialog.h>

#include "dialogs/dialogs.h"
#include "dialogs/frame.h"
#include "dialogs/text.h"

namespace lumra::dialogs {

int runMessage(const Args& args) {
  // Info, and each kind the switch does not name, keeps this type and title.
  Gtk::MessageType type = Gtk::MESSAGE_INFO;
  const char* title = "Information";
  switch (args.kind) {
    case Error:
      type = Gtk::MESSAGE_ERROR;
      title = "Error";
      break;
    case Question:
      type = Gtk::MESSAGE_QUESTION;
      title = "Question";
      break;
    case Warning:
      type = Gtk::MESSAGE_WARNING;
      title = "Warning";
      break;
    default:
      break;
  }
  const Glib::ustring text = unescape(args.text);
  // Escapes are decoded first, so the markup test sees the text that will be shown; noMarkup skips
  // the test and keeps the text literal.
  const bool markup = !args.noMarkup && isMarkup(text);
  Gtk::MessageDialog dialog(text, markup, type, Gtk::BUTTONS_NONE, true);
  applyFrame(dialog, args, title);

  if (args.kind == Question) {
    dialog.add_button(labelOr(args.cancelLabel, "_No"), Gtk::RESPONSE_NO);
    dialog.add_button(labelOr(args.okLabel, "_Yes"), Gtk::RESPONSE_YES);
    // Makes Enter answer yes. The dialog was built with BUTTONS_NONE, so its buttons come only
    // from this branch or the other.
    dialog.set_default_response(Gtk::RESPONSE_YES);
  } else {
    dialog.add_button(labelOr(args.okLabel, "_OK"), Gtk::RESPONSE_OK);
    dialog.set_default_response(Gtk::RESPONSE_OK);
  }
  // Must follow the constructor, which puts the text labels into the message area.
  if (args.noWrap) unwrapLabels(*dialog.get_message_area());
  return exitStatus(runDialog(dialog, args));
}

}  // namespace lumra::dialogs
