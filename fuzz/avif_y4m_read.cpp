// The Y4M reader on bytes as a file, frame after frame as ovoenc reads a multi-frame stream.
#include <cstddef>
#include <cstdint>

#include <avif/avif.h>

#include "avif/io/y4m.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int kMaxFrames = 8;  // enough for every per-frame path; more only repeats them

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumra::fuzz::MemoryFile file(data, size);
  y4mReadState* frameIter = nullptr;
  for (int frame = 0; frame < kMaxFrames; ++frame) {
    avifImage* image = avifImageCreateEmpty();
    if (image == nullptr) break;
    avifSourceTiming timing = {0, 0};
    const bool read = y4mRead(file.path(), lumra::fuzz::kMaxPixels, image, &timing, &frameIter);
    avifImageDestroy(image);
    if (!read || frameIter == nullptr) break;
  }
  y4mReadStateDestroy(&frameIter);
  return 0;
}
