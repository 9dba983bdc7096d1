#include "jxl/extras/dec/pnm.h"

namespace jxl {
namespace extras {

// Placeholders until the reader lands.
Status DecodeImagePNM(Span<const uint8_t> /*bytes*/, const ColorHints& /*color_hints*/,
                      PackedPixelFile* /*ppf*/, const SizeConstraints* /*constraints*/) {
  return JXL_FAILURE("not yet built");
}

StatusOr<ChunkedPNMDecoder> ChunkedPNMDecoder::Init(const char* /*path*/,
                                                    const SizeConstraints* /*constraints*/) {
  return JXL_FAILURE("not yet built");
}

Status ChunkedPNMDecoder::InitializePPF(const ColorHints& /*color_hints*/,
                                        PackedPixelFile* /*ppf*/) {
  return JXL_FAILURE("not yet built");
}

Status PnmParseUnsigned(Span<const uint8_t> /*bytes*/, uint64_t* /*value*/) {
  return JXL_FAILURE("not yet built");
}

Status PnmParseSigned(Span<const uint8_t> /*bytes*/, double* /*value*/) {
  return JXL_FAILURE("not yet built");
}

}  // namespace extras
}  // namespace jxl
