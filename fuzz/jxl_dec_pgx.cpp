// The JPEG XL side's PGX reader, then a tiny encode of what it read.
#include <cstddef>
#include <cstdint>

#include "fuzz/jxl_reader_target.h"
#include "jxl/extras/dec/pgx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // zellenc's default distance for this input format.
  return lumra::fuzz::FuzzReader(data, size, 1.0f,
                                 [](jxl::Bytes bytes, const jxl::extras::ColorHints& hints,
                                    jxl::extras::PackedPixelFile* ppf,
                                    const jxl::SizeConstraints* limits) {
                                   return jxl::extras::DecodeImagePGX(bytes, hints, ppf, limits);
                                 });
}
