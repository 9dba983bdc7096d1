// The decoder's command line: one field per option with its default, and the registration of
// the whole option table in help and matching order.
#pragma once

#include <cstdint>
#include <string>

#include "jxl/tools/cmdline.h"

namespace jpegxl::tools {

struct DecompressArgs {
  void AddCommandLineOptions(CommandLineParser* cmdline);

  const char* input_path = nullptr;   // points into argv
  const char* output_path = nullptr;  // points into argv
  std::string output_format;
  bool version = false;
  bool verbose = false;
  uint64_t num_reps = 1;
  bool disable_output = false;
  int num_threads = -1;       // -1 library default, 0 no worker threads
  int bits_per_sample = -1;   // 0 codestream depth, above 0 custom, -1 by the writer's formats
  double display_nits = 0.0;  // non-zero: tone map to this peak luminance
  std::string color_space;
  uint32_t downsampling = 0;
  bool allow_partial_files = false;
  bool pixels_to_jpeg = false;
  bool reconstruct_jpeg = false;
  uint64_t jpeg_quality = 95;
  bool use_sjpeg = false;
  bool render_spotcolors = true;
  bool coalescing = true;
  bool output_extra_channels = false;
  bool output_frames = false;
  std::string preview_out;
  std::string icc_out;
  std::string orig_icc_out;
  std::string metadata_out;
  std::string background = "white";
  bool alpha_blend = false;
  bool print_read_bytes = false;
  bool quiet = false;

  // Option ids, to tell a given option from its standing default.
  CommandLineParser::OptionId bits_per_sample_id = -1;
  CommandLineParser::OptionId jpeg_quality_id = -1;  // stays -1 when no JPEG writer is built
};

}  // namespace jpegxl::tools
