// What both decoding routes share for one run, and the routes themselves.
#pragma once

#include <jxl/parallel_runner.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jxl/tools/cmdline.h"
#include "jxl/tools/speed_stats.h"
#include "jxl/zelldec/decompress_args.h"

namespace jpegxl::tools {

struct DecodeRun {
  const DecompressArgs& args;
  const CommandLineParser& cmdline;
  const std::vector<uint8_t>& input;  // the whole compressed file
  std::string output_name;            // empty when nothing is written
  std::string extension;              // chooses the writer; forced by --output_format
  JxlParallelRunner runner = nullptr;
  void* runner_opaque = nullptr;
  SpeedStats* stats = nullptr;
};

enum class RouteResult {
  kDone,
  kFailed,          // the reason is printed
  kPixelsInstead,   // the file holds no JPEG reconstruction data
};

// Rebuilds the JPEG file the input was transcoded from, num_reps times, and writes it.
RouteResult ReconstructJpeg(const DecodeRun& run);

// Decodes to pixels num_reps times, then blends, encodes with the writer the extension names
// and writes the main, frame, extra-channel and side outputs. False after printing why.
bool DecodeToPixels(const DecodeRun& run);

}  // namespace jpegxl::tools
