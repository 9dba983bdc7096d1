// The streaming PNM input: the header parsed from the file's mapping, the chunked frame set up,
// then a tiny encode that reads the pixels straight from the mapping.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/jxl_reader_target.h"
#include "jxl/extras/dec/pnm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumra::fuzz::MemoryFile file(data, size);
  const jxl::SizeConstraints limits = lumra::fuzz::ReaderLimits();
  auto decoder = jxl::extras::ChunkedPNMDecoder::Init(file.path(), &limits);
  if (!decoder.ok()) return 0;
  jxl::extras::ChunkedPNMDecoder streaming = std::move(decoder).value_();
  jxl::extras::PackedPixelFile ppf;
  if (!streaming.InitializePPF(jxl::extras::ColorHints(), &ppf)) return 0;
  lumra::fuzz::EncodeTiny(&ppf, 1.0f);
  return 0;
}
