// Format detection of the AVIF programs, on a buffer and on a file holding the same bytes: both
// must come to the same answer for a non-empty file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "avif/io/file_format.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const avifFileFormat fromBuffer = avifGuessBufferFileFormat(data, size);
  lumra::fuzz::MemoryFile file(data, size);
  const avifFileFormat fromFile = avifGuessFileFormat(file.path());
  if (size > 0 && fromBuffer != fromFile) {
    fprintf(stderr, "buffer says %s, file says %s\n", avifFileFormatToString(fromBuffer),
            avifFileFormatToString(fromFile));
    abort();
  }
  return 0;
}
