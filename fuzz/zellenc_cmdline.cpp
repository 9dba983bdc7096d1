// The JPEG XL tools' option parser with zellenc's option table, with argv split from the
// fuzzer's bytes at NUL bytes; the help is printed at the verbosity given, as zellenc does.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "jxl/tools/cmdline.h"
#include "jxl/zellenc/compress_args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumra::fuzz::Argv argv("zellenc", data, size);
  jpegxl::tools::CompressArgs args;
  jpegxl::tools::CommandLineParser parser;
  args.AddCommandLineOptions(&parser);
  if (parser.Parse(argv.argc(), argv.argv()) && (parser.help || args.input == nullptr)) {
    parser.PrintHelp();
  }
  return 0;
}
