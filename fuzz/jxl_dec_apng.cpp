// The JPEG XL side's PNG and APNG reader (colour chunks, text metadata, frame composition), then a tiny encode of what it read.
#include <cstddef>
#include <cstdint>

#include "fuzz/jxl_reader_target.h"
#include "jxl/extras/dec/apng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // zellenc's default distance for this input format.
  return lumra::fuzz::FuzzReader(data, size, 1.0f,
                                 [](jxl::Bytes bytes, const jxl::extras::ColorHints& hints,
                                    jxl::extras::PackedPixelFile* ppf,
                                    const jxl::SizeConstraints* limits) {
                                   return jxl::extras::DecodeImageAPNG(bytes, hints, ppf, limits);
                                 });
}
