// ovoenc's command line: parsed from left to right, then the output name picked and the options
// checked against each other, with argv split from the fuzzer's bytes at NUL bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "avif/ovoenc/command_line.h"
#include "avif/ovoenc/settings.h"
#include "avif/ovoenc/settings_check.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumra::fuzz::Argv args("ovoenc", data, size);
  avifSettings settings;
  std::vector<avifInputFile> inputs;
  avifInputFileSettings pending;
  if (avifParseCommandLine(args.argc(), args.argv(), &settings, &inputs, &pending) ==
      avifRunOutcome::kContinue) {
    (void)avifFinalizeSettings(&settings, &inputs, pending);
  }
  return 0;
}
