// Lumra-dialogs' command-line reader (no display: only what decides the dialog and its shape),
// with argv split from the fuzzer's bytes at NUL bytes; the usage text where the program prints it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <giomm/init.h>
#include <glibmm/init.h>

#include "dialogs/args.h"
#include "fuzz/fuzz_support.h"

// The program sets up glibmm and giomm at start-up, before any of this runs.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  Glib::init();
  Gio::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumra::fuzz::Argv args("Lumra-dialogs", data, size);
  const std::vector<std::string> words(args.argv() + 1, args.argv() + args.argc());
  const lumra::dialogs::CommandLine line = lumra::dialogs::readCommandLine(words);
  if (line.action == lumra::dialogs::CommandLine::Action::Help ||
      line.action == lumra::dialogs::CommandLine::Action::NoKind) {
    (void)std::string(lumra::dialogs::usageText()).size();
  }
  return 0;
}
