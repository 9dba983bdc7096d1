#include "jxl/extras/dec/jxl.h"

namespace jxl {
namespace extras {

bool DecodeImageJXL(const uint8_t* /*bytes*/, size_t /*bytes_size*/,
                    const JXLDecompressParams& /*params*/, size_t* /*decoded_bytes*/,
                    PackedPixelFile* /*ppf*/, std::vector<uint8_t>* /*jpeg_bytes*/,
                    const SizeConstraints* /*constraints*/) {
  return false;
}

}  // namespace extras
}  // namespace jxl
