// ovodec's setup and --info report (container dump, every frame decoded) on AVIF bytes, within
// the library's limits made small.
#include <cstddef>
#include <cstdint>

#include "avif/ovodec/decode_run.h"
#include "avif/ovodec/options.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumra::fuzz::MemoryFile file(data, size);
  ovodecOptions options;
  options.jobs = 1;
  options.infoOnly = true;
  options.imageSizeLimit = lumra::fuzz::kMaxPixels;
  options.imageDimensionLimit = lumra::fuzz::kMaxDimension;
  options.inputFilename = file.path();
  (void)ovodecRun(options);
  return 0;
}
