// The PNM family: PNM (PGM or PPM per image), PPM, PGM, PFM (float) and PAM (extra channels
// interleaved). None embeds a profile: the input ICC is handed back in EncodedImage::icc.
#pragma once

#include <memory>

#include "jxl/extras/enc/encode.h"

namespace jxl::extras {

std::unique_ptr<Encoder> GetPNMEncoder();
std::unique_ptr<Encoder> GetPPMEncoder();
std::unique_ptr<Encoder> GetPGMEncoder();
std::unique_ptr<Encoder> GetPFMEncoder();
std::unique_ptr<Encoder> GetPAMEncoder();

}  // namespace jxl::extras
