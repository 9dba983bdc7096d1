// The path utilities of Lumra-dialogs on names from the fuzzer's bytes: the file-name conversion
// to UTF-8, then extension handling, the subfolder test and link resolution on the converted
// names (the first NUL byte splits a folder from a path). The trailing option byte picks the
// utility. Nothing is written.
#include <cstddef>
#include <cstdint>
#include <string>

#include <giomm/init.h>
#include <glibmm/init.h>

#include "dialogs/path_utils.h"
#include "fuzz/fuzz_support.h"

// The program sets up glibmm and giomm at start-up, before any of this runs.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  Glib::init();
  Gio::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const lumra::fuzz::OptionsAndInput in = lumra::fuzz::SplitTrailingOptions(data, size);
  const std::string bytes(reinterpret_cast<const char*>(in.data), in.size);
  const size_t nul = bytes.find('\0');
  const std::string first = bytes.substr(0, nul);
  const std::string second = nul == std::string::npos ? std::string() : bytes.substr(nul + 1);
  const Glib::ustring path = lumra::utils::fname_to_utf8(first);
  switch (in.options % 5) {
    case 0: {
      const Glib::ustring stem = lumra::utils::removeExtension(path);
      const Glib::ustring extension = lumra::utils::getExtension(path);
      // What is removed is the extension and its dot, nothing else.
      if (!extension.empty() && stem.bytes() + extension.bytes() + 1 != path.bytes()) {
        __builtin_trap();
      }
      break;
    }
    case 1: (void)lumra::utils::isSubdir(lumra::utils::fname_to_utf8(second), path); break;
    case 2: (void)lumra::utils::resolveSymlinks(first).size(); break;
    case 3: (void)lumra::utils::findLumraListFile(path).size(); break;
    default: (void)lumra::utils::fname_to_utf8(second).bytes(); break;
  }
  return 0;
}
