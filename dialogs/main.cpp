// Lumra-dialogs: shows one dialog and reports the answer on standard output and in the exit
// status (0 OK/yes, 1 cancel/no/closed, 5 timeout, 255 error).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <giomm/init.h>
#include <glibmm/error.h>
#include <glibmm/init.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include "common/standard_descriptors.h"
#include "common/standard_output.h"
#include "dialogs/args.h"
#include "dialogs/dialogs.h"

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "Lumra-dialogs: %s\n", message.c_str());
  std::exit(255);
}

lumra::dialogs::Args parse(int argc, char** argv) {
  using Action = lumra::dialogs::CommandLine::Action;
  lumra::dialogs::CommandLine line = lumra::dialogs::readCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case Action::Help:
      std::printf("%s", lumra::dialogs::usageText());
      std::exit(0);
    case Action::Version:
      std::printf("Lumra-dialogs\n");
      std::exit(0);
    case Action::Error:
      fail(line.message);
    case Action::NoKind:
      std::fprintf(stderr, "%s", lumra::dialogs::usageText());
      std::exit(255);
    case Action::Run:
      break;
  }
  return std::move(line.args);
}

int dispatch(const lumra::dialogs::Args& args) {
  using namespace lumra::dialogs;
  switch (args.kind) {
    case Progress:
      return runProgress(args);
    case FileSelection:
      return runFileSelection(args);
    case Entry:
      return runEntry(args);
    case List:
      return runList(args);
    case Scale:
      return runScale(args);
    default:
      return runMessage(args);
  }
}

}  // namespace

int main(int argc, char** argv) {
  lumra::FillClosedStandardDescriptors();
  lumra::CheckStandardOutputAtExit("Lumra-dialogs", 255);
  const lumra::dialogs::Args args = parse(argc, argv);

  Glib::init();
  Gio::init();
  // The toolkit sees none of the program's options.
  int toolkitArgc = 1;
  char* toolkitArgvStore[] = {argv[0], nullptr};
  char** toolkitArgv = toolkitArgvStore;
  // Gtk::Main would end the process with status 1 without a display, which a caller reads as
  // "cancelled": check first and report it as the error it is.
  if (!gtk_init_check(&toolkitArgc, &toolkitArgv)) fail("cannot open display");
  try {
    Gtk::Main kit(toolkitArgc, toolkitArgv, true);
    lumra::dialogs::installNativeWindowFix();
    lumra::dialogs::applyTheme(argv[0]);
    return dispatch(args);
  } catch (const Glib::Error& e) {
    std::fprintf(stderr, "Lumra-dialogs: %s\n", e.what().c_str());
    return 255;
  }
}
