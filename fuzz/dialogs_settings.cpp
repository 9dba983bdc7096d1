// Lumra-dialogs' theme settings: the fuzzer's bytes as the editor's "options" key file, read into
// the settings record, then the colour and font style sheets built from what was read.
#include <cstddef>
#include <cstdint>

#include <giomm/init.h>
#include <glibmm/init.h>

#include "dialogs/settings.h"
#include "fuzz/fuzz_support.h"

// The program sets up glibmm and giomm at start-up, before any of this runs.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  Glib::init();
  Gio::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumra::fuzz::MemoryFile file(data, size);
  lumra::dialogs::Settings settings;
  lumra::dialogs::readOptions(file.path(), settings);
  (void)lumra::dialogs::colourSheet(settings, "/usr/share/lumra").bytes();
  (void)lumra::dialogs::fontSheet(settings).bytes();
  (void)lumra::dialogs::userConfigDir("/usr/share/lumra", settings.multiUser).size();
  return 0;
}
