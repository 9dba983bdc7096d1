// gainpair's gain-map metadata text reader on the fuzzer's bytes as the -f file, followed by the
// writer the decoder uses for the same record.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "gainpair/gainpair_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumra::fuzz::MemoryFile file(data, size);
  GainpairInput run;
  run.metadataPath = file.path();
  if (run.fillGainMapMetadataDescriptor()) {
    std::ostringstream out;
    run.writeGainMapMetadataToFile(&run.gainMapMetadata, out);
  }
  return 0;
}
