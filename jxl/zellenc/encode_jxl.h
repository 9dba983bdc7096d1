// Drives the JPEG XL encoder from one packed pixel file, or from the bytes of a JPEG file that is
// transcoded losslessly. Each call creates, configures and destroys its own encoder; failures
// print a one-line reason on standard error and return false.
#pragma once

#include <jxl/encode.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jxl/extras/packed_image.h"
#include "jxl/zellenc/compress_params.h"

namespace jxl {
namespace extras {

// With `jpeg_bytes` the JPEG file is transcoded and the pixels of `ppf` are not used (its
// metadata still is). `compressed` is replaced by the encoded file; it may be null only when
// `params` has an output processor. An encoder without frame setting 41 gets no alpha stripping
// here: strip the alpha from `ppf` before the call (see StripAlpha).
bool EncodeImageJXL(const JXLCompressParams& params, const PackedPixelFile& ppf,
                    const std::vector<uint8_t>* jpeg_bytes, std::vector<uint8_t>* compressed);

JxlEncoderStatus SetOption(const JXLOption& option, JxlEncoderFrameSettings* settings);

// Applies the options from `*option_cursor` on up to the first one meant for a later frame, and
// advances the cursor past those applied.
bool SetFrameOptions(const std::vector<JXLOption>& options, size_t frame_index,
                     size_t* option_cursor, JxlEncoderFrameSettings* settings);

bool SetupFrame(JxlEncoder* encoder, JxlEncoderFrameSettings* settings,
                const JxlFrameHeader& frame_header, const JXLCompressParams& params,
                const PackedPixelFile& ppf, size_t frame_index, size_t num_alpha_channels,
                size_t first_extra_channel_index, size_t* option_cursor);

// Collects the whole output of `encoder` into `compressed`.
bool ReadCompressedOutput(JxlEncoder* encoder, std::vector<uint8_t>* compressed);

}  // namespace extras
}  // namespace jxl
