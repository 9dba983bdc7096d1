// gainpair's input loaders: the raw-buffer readers behind -p and -y (each layout of -a and -b)
// and the whole-file readers behind -i, -g, -j and -x. The first five bytes are the options:
// the loader, then -w and -h as signed 16-bit values kept within 4096 in magnitude, so that the
// fuzzer hunts unbounded allocations rather than large valid images; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "gainpair/gainpair_input.h"

namespace {

int32_t Dimension(const uint8_t* bytes) {
  const int16_t value = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
  return value % static_cast<int32_t>(lumra::fuzz::kMaxDimension + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint8_t loader = data[0];
  GainpairInput run;
  run.width = Dimension(data + 1);
  run.height = Dimension(data + 3);
  run.hdrFullRange = (loader & 0x80) != 0;
  lumra::fuzz::MemoryFile file(data + 5, size - 5);
  run.hdrRawPath = run.sdrRawPath = run.sdrJpegPath = run.gainMapJpegPath = run.ultraHdrPath =
      run.exifPath = file.path();
  switch (loader % 9) {
    case 0: run.fillP010ImageHandle(); break;
    case 1: run.fillRGBA1010102ImageHandle(); break;
    case 2: run.fillRGBAF16ImageHandle(); break;
    case 3: run.fillYuv420ImageHandle(); break;
    case 4: run.fillRGBA8888ImageHandle(); break;
    case 5: run.fillSdrCompressedImageHandle(); break;
    case 6: run.fillGainMapCompressedImageHandle(); break;
    case 7: run.fillUhdrImageHandle(); break;
    default: run.fillExifMemoryBlock(); break;
  }
  return 0;
}
