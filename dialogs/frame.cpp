/*
 * Builds the common parts of a dialog, runs it and turns the outcome into a process exit status. A
 * dialog gets its frame, content and buttons first; runDialog() then arms the timeout and blocks
 * until a response arrives. That response goes through accepted() to decide whether to print and
 * through exitStatus() when there is nothing to print. Printing has its own status, because an
 * answer can still be lost after the user pressed OK.
 */
#include "dialogs/frame.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <glibmm/main.h>
#include <pango/pango.h>

#include "common/standard_output.h"
#include "dialogs/text.h"

namespace lumra::dialogs {

bool isMarkup(const Glib::ustring& text) {
  GError* error = nullptr;
  // With null outputs Pango only checks the text. On failure it allocates the error, which is
  // freed below.
  const bool ok = pango_parse_markup(text.c_str(), -1, 0, nullptr, nullptr, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  return ok;
}

void setLabelText(Gtk::Label& label, const Glib::ustring& text, bool noMarkup) {
  if (!noMarkup && isMarkup(text)) {
    label.set_markup(text);
  } else {
    label.set_text(text);
  }
}

Gtk::Label* makeLabel(const Args& args, Gtk::Box& box) {
  if (args.text.empty()) return nullptr;
  // A managed widget belongs to the container it is packed into, so the returned pointer is valid
  // only as long as the box keeps the label.
  auto* label = Gtk::manage(new Gtk::Label());
  // Escapes are resolved first, so the markup test sees the text that will be shown.
  setLabelText(*label, unescape(args.text), args.noMarkup);
  label->set_xalign(0.0f);
  label->set_line_wrap(!args.noWrap);
  label->set_selectable(false);
  box.pack_start(*label, Gtk::PACK_SHRINK, 0);
  return label;
}

void unwrapLabels(Gtk::Container& container) {
  for (Gtk::Widget* child : container.get_children()) {
    if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
      label->set_line_wrap(false);
    } else if (auto* inner = dynamic_cast<Gtk::Container*>(child)) {
      unwrapLabels(*inner);
    }
  }
}

void setupTimeout(Gtk::Dialog& dialog, const Args& args) {
  if (args.timeout <= 0) return;
  // The timer keeps a reference, so the dialog must still exist when it fires. The cast is
  // lossless because values of 0 or less have returned above.
  Glib::signal_timeout().connect_seconds_once([&dialog] { dialog.response(kTimeoutResponse); },
                                              static_cast<unsigned>(args.timeout));
}

void applyFrame(Gtk::Window& window, const Args& args, const char* defaultTitle) {
  window.set_title(args.title.empty() ? Glib::ustring(defaultTitle) : args.title);
  // Any negative size leaves that dimension to the toolkit, which itself takes only -1 for that.
  if (args.width > 0 || args.height > 0) {
    // A width of 300 with a height of -7 becomes 300 and -1.
    window.set_default_size(std::max(args.width, -1), std::max(args.height, -1));
  }
  window.set_position(Gtk::WIN_POS_CENTER);
}

Gtk::Label* prepareContent(Gtk::Dialog& dialog, const Args& args) {
  Gtk::Box* content = dialog.get_content_area();
  content->set_spacing(12);
  content->set_border_width(12);
  return makeLabel(args, *content);
}

Glib::ustring labelOr(const Glib::ustring& chosen, const char* fallback) {
  return chosen.empty() ? Glib::ustring(fallback) : chosen;
}

void addCancelOk(Gtk::Dialog& dialog, const Args& args, const char* okDefault) {
  dialog.add_button(labelOr(args.cancelLabel, "_Cancel"), Gtk::RESPONSE_CANCEL);
  dialog.add_button(labelOr(args.okLabel, okDefault), Gtk::RESPONSE_OK);
  // Must follow add_button(): GTK applies the default to buttons already present.
  dialog.set_default_response(Gtk::RESPONSE_OK);
}

int runDialog(Gtk::Dialog& dialog, const Args& args) {
  setupTimeout(dialog, args);
  dialog.show_all();
  dialog.present();
  return dialog.run();
}

bool accepted(int response) { return response == Gtk::RESPONSE_OK || response == Gtk::RESPONSE_YES; }

int exitStatus(int response, bool yesAccepted) {
  if (response == Gtk::RESPONSE_OK || (yesAccepted && response == Gtk::RESPONSE_YES)) return 0;
  // GTK's predefined responses are negative, so the positive timeout id cannot clash with them.
  // Closing the window ends here as 1.
  return response == kTimeoutResponse ? 5 : 1;
}

namespace {

int answerWritten(bool printed) {
  const int printError = errno;  // a failed printf's own reason
  std::string reason;
  const bool written = lumra::StandardOutputWritten(&reason);
  // Both are needed: printf may succeed by filling the buffer, with the loss showing only when it
  // is flushed.
  if (printed && written) return 0;
  if (!printed) reason = std::strerror(printError);
  std::fprintf(stderr, "Lumra-dialogs: cannot write the answer: %s\n", reason.c_str());
  return 255;
}

}  // namespace

// The comparison is evaluated before the call, so errno still holds printf's error on entry.
int printAnswer(const Glib::ustring& text) { return answerWritten(std::printf("%s\n", text.c_str()) >= 0); }

int printAnswer(int number) { return answerWritten(std::printf("%d\n", number) >= 0); }

}  // namespace lumra::dialogs
