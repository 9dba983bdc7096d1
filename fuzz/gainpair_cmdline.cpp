// gainpair's option reader over its whole option table, with argv split from the fuzzer's bytes
// at NUL bytes, read to the end or to the first refused word as the program does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "gainpair/gainpair_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumra::fuzz::Argv args("gainpair", data, size);
  optind_s = 1;
  optarg_s = nullptr;
  optopt_s = 0;
  int letter;
  while ((letter = getopt_s(args.argc(), args.argv(), kGainpairOptions)) != -1) {
    if (letter == '?') {
      usage(args.argv()[0]);
      break;
    }
    // Every value the reader hands out is a word of the list, read as the program reads it.
    if (optarg_s != nullptr) (void)std::atoi(optarg_s);
    if (optind_s > args.argc()) __builtin_trap();
  }
  return 0;
}
