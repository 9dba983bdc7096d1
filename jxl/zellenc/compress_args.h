// Everything the zellenc command line can set, and the registration of its option table.
#pragma once

#include <cstdint>
#include <string>

#include "jxl/base/override.h"
#include "jxl/tools/cmdline.h"
#include "jxl/zellenc/value_parsers.h"

namespace jpegxl::tools {

// Holds the values the parser leaves for the rest of the tool, with defaults standing for an
// option that was not given. Where a default is also a legal value, as with distance 1.0, the
// value alone cannot show whether the user chose it, which is why some option ids are kept beside
// the values.
struct CompressArgs {
  // Registers the positionals, headings and options in help order and records the ids of the
  // options whose presence (not only value) matters later.
  void AddCommandLineOptions(CommandLineParser* parser);

  // Not owned here, so the text they point to has to outlive this struct. Both stay null until a
  // positional has been stored.
  const char* input = nullptr;
  const char* output = nullptr;

  bool version = false;
  jxl::Override container = jxl::Override::kDefault;
  bool quiet = false;
  bool disable_output = false;
  bool streaming_input = false;
  bool streaming_output = false;
  int64_t output_mode = -1;
  bool verbose = false;
  ColorHintsProxy color_hints_proxy;

  uint64_t override_bitdepth = 0;
  uint64_t num_reps = 1;
  int32_t num_threads = -1;
  float intensity_target = 0.0f;
  int32_t lossless_jpeg = 1;
  int32_t allow_jpeg_reconstruction = 1;
  float quality = -1001.0f;  // only whether --quality was given counts

  bool progressive = false;
  bool progressive_ac = false;
  bool qprogressive_ac = false;
  bool modular_lossy_palette = false;
  int64_t progressive_dc = -1;
  int64_t upsampling_mode = -1;
  int64_t jpeg_reconstruction_lfs = -1;
  int32_t premultiply = -1;
  bool already_downsampled = false;

  // Three states rather than a bool: kDefault keeps an option that was left out distinct from one
  // explicitly switched off.
  jxl::Override jpeg_reconstruction_cfl = jxl::Override::kDefault;
  jxl::Override modular = jxl::Override::kDefault;
  jxl::Override keep_invisible = jxl::Override::kDefault;
  jxl::Override dots = jxl::Override::kDefault;
  jxl::Override patches = jxl::Override::kDefault;
  jxl::Override gaborish = jxl::Override::kDefault;
  jxl::Override group_order = jxl::Override::kDefault;
  jxl::Override compress_boxes = jxl::Override::kDefault;
  jxl::Override noise = jxl::Override::kDefault;

  bool allow_expert_options = false;
  bool disable_perceptual_optimizations = false;
  uint64_t faster_decoding = 0;
  int64_t resampling = -1;
  int64_t ec_resampling = -1;
  int64_t epf = -1;
  int64_t center_x = -1;
  int64_t center_y = -1;
  int64_t modular_group_size = -1;
  int64_t modular_predictor = -1;
  int64_t modular_colorspace = -1;
  float modular_channel_colors_global_percent = -1.0f;  // --pre-compact
  float modular_channel_colors_group_percent = -1.0f;   // --post-compact
  int64_t modular_palette_colors = -1;
  int64_t modular_nb_prev_channels = -1;
  float modular_ma_tree_learning_percent = -1.0f;  // --iterations
  float photon_noise_iso = 0.0f;
  int64_t codestream_level = -1;
  int64_t buffering = -1;
  int64_t responsive = -1;
  // 0 asks for lossless coding, so zero must not be used to mean that the option is missing.
  float distance = 1.0f;
  float alpha_distance = 1.0f;  // reaches the encoder only when --alpha_distance is given
  uint64_t effort = 7;
  uint64_t brotli_effort = 9;
  std::string frame_indexing;

  // Stay at -1 until AddCommandLineOptions has run, so a presence query by id makes sense only
  // afterwards. With them, an explicit --distance 1.0 can be told from the untouched default of
  // 1.0.
  CommandLineParser::OptionId lossless_jpeg_option_id = -1;
  CommandLineParser::OptionId responsive_option_id = -1;
  CommandLineParser::OptionId distance_option_id = -1;
  CommandLineParser::OptionId alpha_distance_option_id = -1;
  CommandLineParser::OptionId quality_option_id = -1;

  int64_t strip_alpha = -1;
};

}  // namespace jpegxl::tools
