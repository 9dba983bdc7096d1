// zellinfo's report loop (basic information, colour encoding, frames, boxes), verbose, on the
// bytes as an open file.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "jxl/zellinfo/file_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer; zellinfo sees no bytes either
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (file == nullptr) return 0;
  (void)zellinfo::PrintBasicInfo(file, /*verbose=*/1);
  fclose(file);
  return 0;
}
