// Test helper: reads INPUT whole and writes it to each OUTPUT in turn ("-" for the standard
// streams), through the same file helpers the programs use. Exits 1 on the first failure.
#include <cstdio>
#include <vector>

#include "jxl/tools/file_io.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s INPUT OUTPUT...\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (!jpegxl::tools::ReadWholeFile(argv[1], &bytes)) {
    fprintf(stderr, "read failed\n");
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    if (!jpegxl::tools::WriteFile(argv[i], bytes)) return 1;
  }
  return 0;
}
