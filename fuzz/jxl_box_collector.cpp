// The metadata box collector fed by libjxl's box events, as the JPEG XL decoding runs it, with
// compressed (brob) boxes decompressed and a small box limit.
#include <jxl/decode.h>
#include <jxl/decode_cxx.h>

#include <cstddef>
#include <cstdint>

#include "jxl/extras/box_collector.h"
#include "jxl/extras/packed_image.h"

namespace {

constexpr size_t kMaxBoxSize = size_t{4} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
  if (decoder == nullptr) return 0;
  if (JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BOX) != JXL_DEC_SUCCESS ||
      JxlDecoderSetDecompressBoxes(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(decoder.get(), data, size) != JXL_DEC_SUCCESS) {
    return 0;
  }
  JxlDecoderCloseInput(decoder.get());
  jxl::extras::PackedMetadata metadata;
  jxl::extras::BoxCollector boxes(decoder.get(), &metadata, kMaxBoxSize);
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
    if (status == JXL_DEC_BOX) {
      if (!boxes.StartBox()) break;
    } else if (status == JXL_DEC_BOX_NEED_MORE_OUTPUT) {
      if (!boxes.Grow()) break;
    } else {
      break;  // success, an error or more input wanted: nothing more to collect
    }
  }
  boxes.Close();
  return 0;
}
