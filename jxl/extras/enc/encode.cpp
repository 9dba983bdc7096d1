#include "jxl/extras/enc/encode.h"

namespace jxl::extras {

std::unique_ptr<Encoder> Encoder::FromExtension(std::string) { return nullptr; }  // filled in next
std::string ListOfEncodeCodecs() { return "PPM, PNM, PFM, PAM, PGX, PNG, APNG, JPEG"; }
Status Encoder::VerifyBasicInfo(const JxlBasicInfo&) { return JXL_FAILURE(""); }
Status Encoder::VerifyFormat(const JxlPixelFormat&) const { return JXL_FAILURE(""); }
Status Encoder::VerifyBitDepth(JxlDataType, uint32_t, uint32_t) { return JXL_FAILURE(""); }
Status Encoder::VerifyImageSize(const PackedImage&, const JxlBasicInfo&) { return JXL_FAILURE(""); }
Status Encoder::VerifyPackedImage(const PackedImage&, const JxlBasicInfo&) const {
  return JXL_FAILURE("");
}

}  // namespace jxl::extras
