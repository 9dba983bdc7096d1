// What the linked JPEG XL encoder can do beyond its published frame settings.
#pragma once

#include <jxl/encode.h>
#include <jxl/version.h>

#include <string>

namespace jxl {
namespace extras {

// Frame settings 40 (output mode), 41 (alpha stripping) and 42 (LF smoothing of JPEG
// reconstruction) are accepted from libjxl 0.13 on; older encoders refuse them, so with those we
// serve the output mode through the output processor, strip alpha ourselves and refuse LF
// smoothing.
inline constexpr bool kEncoderHasSettings40To42 =
    JPEGXL_NUMERIC_VERSION >= JPEGXL_COMPUTE_NUMERIC_VERSION(0, 13, 0);

inline constexpr JxlEncoderFrameSettingId kSettingOutputMode =
    static_cast<JxlEncoderFrameSettingId>(40);
inline constexpr JxlEncoderFrameSettingId kSettingStripAlpha =
    static_cast<JxlEncoderFrameSettingId>(41);
inline constexpr JxlEncoderFrameSettingId kSettingJpegReconLfSmoothing =
    static_cast<JxlEncoderFrameSettingId>(42);

// The running encoder library's version as "major.minor.patch".
std::string EncoderVersionText();

}  // namespace extras
}  // namespace jxl
