// The JPEG XL side's GIF reader (frames, disposal, transparency), then a tiny encode of what it read.
#include <cstddef>
#include <cstdint>

#include "fuzz/jxl_reader_target.h"
#include "jxl/extras/dec/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // zellenc's default distance for this input format.
  return lumra::fuzz::FuzzReader(data, size, 0.0f,
                                 [](jxl::Bytes bytes, const jxl::extras::ColorHints& hints,
                                    jxl::extras::PackedPixelFile* ppf,
                                    const jxl::SizeConstraints* limits) {
                                   return jxl::extras::DecodeImageGIF(bytes, hints, ppf, limits);
                                 });
}
