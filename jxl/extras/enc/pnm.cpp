#include "jxl/extras/enc/pnm.h"

namespace jxl::extras {

// Filled in next.
std::unique_ptr<Encoder> GetPNMEncoder() { return nullptr; }
std::unique_ptr<Encoder> GetPPMEncoder() { return nullptr; }
std::unique_ptr<Encoder> GetPGMEncoder() { return nullptr; }
std::unique_ptr<Encoder> GetPFMEncoder() { return nullptr; }
std::unique_ptr<Encoder> GetPAMEncoder() { return nullptr; }

}  // namespace jxl::extras
