// Lumra-dialogs' theme settings: the fuzzer's bytes as the editor's "options" key file, read into
// the settings record, then the colour and font style sheets built from what was read.
#include <cstddef>
#include <cstdint>

#include "dialogs/settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumra::fuzz::MemoryFile file(data, size);
  lumra::dialogs::Settings settings;
  lumra::dialogs::readOptions(file.path(), settings);
  (void)lumra::dialogs::colourSheet(settings, "/usr/share/lumra").bytes();
  (void)lumra::dialogs::fontSheet(settings).bytes();
  (void)lumra::dialogs::userConfigDir("/usr/share/lumra", settings.multiUser).size();
  return 0;
}
