// The progress dialog, driven by lines on standard input that a reader thread hands to the main
// loop.
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <glibmm/dispatcher.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/progressbar.h>

#include "dialogs/dialogs.h"
#include "dialogs/frame.h"
#include "dialogs/progress_protocol.h"

namespace lumra::dialogs {
namespace {

// Reads standard input on its own thread and delivers whole lines, then one end mark (nullptr),
// on the main loop. The thread may still be blocked in read() when the dialog is gone, so the
// reader is never destroyed (see runProgress).
class StdinReader {
 public:
  sigc::slot<void, const std::string*> onLine;

  StdinReader() {
    dispatcher.connect(sigc::mem_fun(*this, &StdinReader::drain));
    std::thread([this] { loop(); }).detach();
  }

 private:
  void push(std::string line) {
    {
      std::lock_guard<std::mutex> lock(queueLock);
      lineQueue.push_back(std::move(line));
    }
    dispatcher.emit();
  }

  void loop() {
    std::string pending;
    char block[4096];
    for (;;) {
      const ssize_t n = read(STDIN_FILENO, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pending.append(block, static_cast<size_t>(n));
      for (size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
        push(pending.substr(0, newline));
        pending.erase(0, newline + 1);
      }
    }
    if (!pending.empty()) push(std::move(pending));
    {
      std::lock_guard<std::mutex> lock(queueLock);
      inputEnded = true;
    }
    dispatcher.emit();
  }

  // Several emits may arrive as one wake-up, so each run empties the whole queue.
  void drain() {
    if (!onLine) return;  // kept for when a handler is set
    std::unique_lock<std::mutex> lock(queueLock);
    while (!lineQueue.empty()) {
      std::string line = std::move(lineQueue.front());
      lineQueue.pop_front();
      lock.unlock();
      onLine(&line);
      lock.lock();
    }
    if (inputEnded && !endDelivered) {
      endDelivered = true;
      lock.unlock();
      onLine(nullptr);
    }
  }

  std::mutex queueLock;  // guards the three members below
  std::deque<std::string> lineQueue;
  bool inputEnded = false;
  bool endDelivered = false;
  Glib::Dispatcher dispatcher;  // created on the main thread, emitted from the reader
};

// The dialog's state, owned by runProgress.
struct ProgressDialog {
  Gtk::Dialog dialog;
  Gtk::ProgressBar bar;
  Gtk::Label* label = nullptr;
  Gtk::Button* ok = nullptr;
  Gtk::Button* cancel = nullptr;
  sigc::connection pulse;
  ProgressState state;
  const Args& args;

  explicit ProgressDialog(const Args& a) : args(a) {}

  void setPercent(int p) {
    bar.set_fraction(p / 100.0);
    bar.set_show_text(true);
    bar.set_text(Glib::ustring::compose("%1%%", p));
  }

  void finish() {
    pulse.disconnect();
    if (args.autoClose) {
      dialog.response(Gtk::RESPONSE_OK);
      return;
    }
    ok->set_sensitive(true);
    if (cancel != nullptr) cancel->set_sensitive(false);
    ok->set_can_default(true);
    ok->grab_default();
    // Enter must reach OK even when the now insensitive Cancel held the focus.
    ok->grab_focus();
  }

  void line(const std::string* text) {
    const ProgressUpdate update = progressLine(state, text);
    if (update.percent) setPercent(*update.percent);
    if (update.label && label != nullptr) setLabelText(*label, *update.label, args.noMarkup);
    if (update.finish) finish();
  }
};

}  // namespace

int runProgress(const Args& args) {
  ProgressDialog p(args);
  Gtk::Dialog& dialog = p.dialog;
  applyFrame(dialog, args, "Progress");
  if (args.width <= 0) dialog.set_default_size(400, -1);
  dialog.set_resizable(false);

  p.label = prepareContent(dialog, args);
  dialog.get_content_area()->pack_start(p.bar, Gtk::PACK_SHRINK);
  p.state.pulsate = args.pulsate;
  p.state.hasLabel = p.label != nullptr;

  if (!args.noCancel) p.cancel = dialog.add_button(labelOr(args.cancelLabel, "_Cancel"), Gtk::RESPONSE_CANCEL);
  p.ok = dialog.add_button(labelOr(args.okLabel, "_OK"), Gtk::RESPONSE_OK);
  p.ok->set_sensitive(false);

  if (args.pulsate) {
    p.pulse = Glib::signal_timeout().connect(
        [&p] {
          p.bar.pulse();
          return true;
        },
        100);
  } else {
    p.setPercent(initialPercent(args.percentage));
  }

  // Lives until the process exits: its thread may outlast this function.
  static StdinReader* const reader = new StdinReader();
  reader->onLine = sigc::mem_fun(p, &ProgressDialog::line);

  const int response = runDialog(dialog, args);
  reader->onLine = {};  // nothing may reach the destroyed dialog
  p.pulse.disconnect();
  return exitStatus(response, false);
}

}  // namespace lumra::dialogs
