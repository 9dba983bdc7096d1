#include "jxl/extras/codec.h"

namespace jxl {
namespace extras {

Codec CodecFromPath(const std::string& /*path*/, size_t* /*bits_per_sample*/,
                    std::string* /*extension*/) {
  return Codec::kUnknown;
}

Codec DetectCodec(Span<const uint8_t> /*bytes*/) { return Codec::kUnknown; }

bool CanDecode(Codec /*codec*/) { return false; }

std::string ListOfDecodeCodecs() { return "JXL, PPM, PNM, PFM, PAM, PGX"; }

Status DecodeBytes(Span<const uint8_t> /*bytes*/, const ColorHints& /*color_hints*/,
                   PackedPixelFile* /*ppf*/, const SizeConstraints* /*constraints*/,
                   Codec* /*orig_codec*/, JxlMemoryManager* /*memory_manager*/,
                   bool /*coalescing*/) {
  return JXL_FAILURE("not built yet");
}

}  // namespace extras
}  // namespace jxl
