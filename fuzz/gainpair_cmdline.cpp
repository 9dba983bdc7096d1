// gainpair's command line over its whole option table, with argv split from the fuzzer's bytes at
// NUL bytes: the reader and the values it stores in the run record, as the program reads them.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "gainpair/gainpair_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumra::fuzz::Argv args("gainpair", data, size);
  optind_s = 1;
  optarg_s = nullptr;
  optopt_s = 0;
  GainpairInput run;
  int mode = -1, computePsnr = 0;
  (void)ReadCommandLine(args.argc(), args.argv(), &run, &mode, &computePsnr);
  if (optind_s > args.argc()) __builtin_trap();  // the reader never reads past the list
  return 0;
}
