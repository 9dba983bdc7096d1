// The JPEG XL side's PNM family reader (P5, P6, P7 with tuple types, PF and Pf), then a tiny encode of what it read.
#include <cstddef>
#include <cstdint>

#include "fuzz/jxl_reader_target.h"
#include "jxl/extras/dec/pnm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // zellenc's default distance for this input format.
  return lumra::fuzz::FuzzReader(data, size, 1.0f,
                                 [](jxl::Bytes bytes, const jxl::extras::ColorHints& hints,
                                    jxl::extras::PackedPixelFile* ppf,
                                    const jxl::SizeConstraints* limits) {
                                   return jxl::extras::DecodeImagePNM(bytes, hints, ppf, limits);
                                 });
}
