// The JPEG XL side's JPEG reader (decoded to pixels, ICC and Exif segments), then a tiny encode of
// the pixels and the lossless transcode zellenc runs on JPEG input by default.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/jxl_reader_target.h"
#include "jxl/extras/dec/jpg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const jxl::SizeConstraints limits = lumra::fuzz::ReaderLimits();
  jxl::extras::PackedPixelFile ppf;
  const jxl::extras::ColorHints no_hints;
  if (!jxl::extras::DecodeImageJPG(jxl::Bytes(data, size), no_hints, &ppf, &limits)) return 0;
  lumra::fuzz::EncodeTiny(&ppf, 0.0f);
  const std::vector<uint8_t> jpeg_bytes(data, data + size);
  lumra::fuzz::EncodeTiny(&ppf, 0.0f, &jpeg_bytes);
  return 0;
}
