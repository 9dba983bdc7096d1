// Turns the parsed zellenc command line into encoder parameters. Every violated option rule
// prints its one message on standard error and ends the process with status 1.
#pragma once

#include <jxl/encode.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jxl/base/override.h"
#include "jxl/extras/codec.h"
#include "jxl/extras/packed_image.h"
#include "jxl/tools/cmdline.h"
#include "jxl/zellenc/compress_args.h"
#include "jxl/zellenc/compress_params.h"

namespace jpegxl::tools {

// Appends the settings of one pass to `params` (never clears it), and may change `args`
// (lossless_jpeg, distance, the progressive shortcut, lossy palette). `codec` is kUnknown and
// `ppf` empty in the pass before decoding; `jpeg_bytes` is set when the input is transcoded.
void ProcessFlags(jxl::extras::Codec codec, const jxl::extras::PackedPixelFile& ppf,
                  const std::vector<uint8_t>* jpeg_bytes, const CommandLineParser& parser,
                  CompressArgs* args, jxl::extras::JXLCompressParams* params);

// Settles the target distance from --distance, --quality and the input codec.
void SetDistanceFromFlags(const CommandLineParser& parser, CompressArgs* args,
                          jxl::extras::JXLCompressParams* params, jxl::extras::Codec codec);

// Appends (id, value) at frame 0 when `validator` accepts the value; otherwise prints
// "Invalid flag value for --NAME: RULE" and exits with status 1.
template <typename T>
void ProcessFlag(const char* name, T value, JxlEncoderFrameSettingId id,
                 jxl::extras::JXLCompressParams* params,
                 const std::function<bool(T)>& validator = [](T) { return true; },
                 const std::string& rule = "");

// Appends (id, 0 or 1) when the tri-state was given; nothing for the default.
void ProcessBoolFlag(jxl::Override value, JxlEncoderFrameSettingId id,
                     jxl::extras::JXLCompressParams* params);

}  // namespace jpegxl::tools
