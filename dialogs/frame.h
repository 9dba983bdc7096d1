// What the dialogs share: labels, sizes, the timeout, exit statuses and answer printing.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include "dialogs/args.h"

namespace lumra::dialogs {

constexpr int kTimeoutResponse = 5;  // the program's own response id

// Whether Pango accepts the whole text as markup.
bool isMarkup(const Glib::ustring& text);

// Sets the text as markup when allowed and valid, else as plain text.
void setLabelText(Gtk::Label& label, const Glib::ustring& text, bool noMarkup);

// The optional --text label at the start of the box; nullptr when there is no text.
Gtk::Label* makeLabel(const Args& args, Gtk::Box& box);

// Turns line wrapping off for every label inside, depth first.
void unwrapLabels(Gtk::Container& container);

// A one-shot timer that answers the dialog with the timeout response.
void setupTimeout(Gtk::Dialog& dialog, const Args& args);

// The title (or the fallback), the requested size, and centring.
void applyFrame(Gtk::Window& window, const Args& args, const char* defaultTitle);

// Content area spacing and border, then the label.
Gtk::Label* prepareContent(Gtk::Dialog& dialog, const Args& args);

// Cancel, then OK as the default response.
void addCancelOk(Gtk::Dialog& dialog, const Args& args, const char* okDefault = "_OK");

// The label the caller chose, else the default.
Glib::ustring labelOr(const Glib::ustring& chosen, const char* fallback);

// Shows, presents and runs the dialog with the timeout armed; returns the response.
int runDialog(Gtk::Dialog& dialog, const Args& args);

// OK (and Yes where accepted) is 0, the timeout 5, anything else 1.
int exitStatus(int response, bool yesAccepted = true);

// Whether the response is an answer to print.
bool accepted(int response);

// One answer line on standard output, flushed at once. Returns the exit status: 0, or 255 with a
// message when the line could not be written (a lost answer must not read as OK).
int printAnswer(const Glib::ustring& text);
int printAnswer(int number);

}  // namespace lumra::dialogs
