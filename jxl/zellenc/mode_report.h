// The texts zellenc prints about what it is going to do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jxl/extras/packed_image.h"
#include "jxl/tools/cmdline.h"
#include "jxl/zellenc/compress_args.h"

namespace jpegxl::tools {

// At least two bytes, starting FF D8.
bool IsJPG(const std::vector<uint8_t>& bytes);

// "JPEG", "Modular" or "VarDCT".
std::string ModeFromArgs(const CompressArgs& args);

// "lossless transcode", "lossless" or the distance as "d%.3f" (at most 99 characters).
std::string DistanceFromArgs(const CompressArgs& args);

// The "Read ..." line (verbose) and the "Encoding [...]" line, on standard error.
void PrintMode(const jxl::extras::PackedPixelFile& ppf, double decode_mps, uint64_t input_size,
               const CompressArgs& args, const CommandLineParser& parser);

}  // namespace jpegxl::tools
