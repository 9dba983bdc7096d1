/*
 * Checks the parsed options and appends them as encoder settings to the parameters. ProcessFlags
 * runs the sequence: plain settings go through ProcessBoolFlag and ProcessFlag,
 * SetDistanceFromFlags settles the distance, and the progressive shortcut changes args part of the
 * way through. Settings for single frames come last, because the option list is consumed in frame
 * order. A broken rule ends the process on the spot, so callers get no error value to test. Since
 * args itself is changed, a later pass over the same args starts from the results of the earlier
 * one.
 */
#include "jxl/zellenc/flag_processing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "jxl/tools/thread_count.h"
#include "jxl/zellenc/library_support.h"

namespace jpegxl::tools {
namespace {

using jxl::extras::Codec;
using jxl::extras::JXLCompressParams;

// Prints the message exactly as given, so it must bring its own newline. Since this does not
// return, the checks below need no error path after calling it.
[[noreturn]] void Exit(const char* message) {
  fputs(message, stderr);
  exit(EXIT_FAILURE);
}

// A negative id counts as not given; it is tested first so that OptionAt is not called with it.
bool Matched(const CommandLineParser& parser, CommandLineParser::OptionId id) {
  return id >= 0 && parser.OptionAt(id)->matched();
}

// Both bounds are inclusive. They are captured by value, so the returned function stays valid
// after this call ends.
std::function<bool(int64_t)> InRange(int64_t low, int64_t high) {
  return [low, high](int64_t v) { return v >= low && v <= high; };
}
// NaN fails both comparisons and is therefore refused, whatever the bounds.
std::function<bool(float)> InRangeFloat(float low, float high) {
  return [low, high](float v) { return v >= low && v <= high; };
}
std::function<bool(int64_t)> AtLeast(int64_t low) {
  return [low](int64_t v) { return v >= low; };
}
bool IsResamplingFactor(int64_t v) { return v == -1 || v == 1 || v == 2 || v == 4 || v == 8; }

// Values beyond 32 bits saturate, so the library refuses them instead of seeing them wrapped.
int32_t SaturateToInt32(int64_t v) {
  // For example, 4294967297 becomes 2147483647 here, whereas wrapping would turn it into 1.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Accepts an empty string, zeros alone, or a mix of both digits that begins with 1: 000 and 101
// pass, while 010 stops at its second character because the first was 0.
void CheckFrameIndexing(const std::string& indexing) {
  if (indexing.empty()) return;
  const bool starts_with_one = indexing[0] == '1';
  for (char c : indexing) {
    if (c != '0' && c != '1') {
      Exit("Invalid --frame_indexing. Must match the pattern '^(0*|1[01]*)$'.\n");
    }
    if (c == '1' && !starts_with_one) {
      Exit("Invalid --frame_indexing. If the first character is '0', all must be '0'.\n");
    }
  }
}

// With a library that knows the setting, the value is checked and passed on like other flags. With
// an older one it cannot be passed on, so only -1, which asks for nothing, is let through. The
// range is still tested first there: 2 gets the range message, and 1 gets the version message.
void ProcessJpegReconstructionLfSmoothing(const CompressArgs& args, JXLCompressParams* params) {
  const char* rule = "Valid values are -1, 0, 1.";
  if constexpr (jxl::extras::kEncoderHasSettings40To42) {
    ProcessFlag("jpeg_reconstruction_lfs", args.jpeg_reconstruction_lfs,
                jxl::extras::kSettingJpegReconLfSmoothing, params, InRange(-1, 1), rule);
  } else {
    if (!InRange(-1, 1)(args.jpeg_reconstruction_lfs)) {
      fprintf(stderr, "Invalid flag value for --jpeg_reconstruction_lfs: %s\n", rule);
      exit(EXIT_FAILURE);
    }
    if (args.jpeg_reconstruction_lfs != -1) {
      fprintf(stderr,
              "--jpeg_reconstruction_lfs is not supported with libjxl %s (it needs 0.13 or "
              "newer); leave it at -1.\n",
              jxl::extras::EncoderVersionText().c_str());
      exit(EXIT_FAILURE);
    }
  }
}

}  // namespace

// The template is defined here and not in the header, so other source files can use just the types
// instantiated below it, int64_t and float; a further type needs its own instantiation line or it
// will not link. The value is tested before anything is appended, so a refused value never reaches
// the option list.
template <typename T>
void ProcessFlag(const char* name, T value, JxlEncoderFrameSettingId id, JXLCompressParams* params,
                 const std::function<bool(T)>& validator, const std::string& rule) {
  if (!validator(value)) {
    if (rule.empty()) {
      fprintf(stderr, "Invalid flag value for --%s.\n", name);
    } else {
      fprintf(stderr, "Invalid flag value for --%s: %s\n", name, rule.c_str());
    }
    exit(EXIT_FAILURE);
  }
  params->options.emplace_back(id, value, 0);
}

template void ProcessFlag<int64_t>(const char*, int64_t, JxlEncoderFrameSettingId,
                                   JXLCompressParams*, const std::function<bool(int64_t)>&,
                                   const std::string&);
template void ProcessFlag<float>(const char*, float, JxlEncoderFrameSettingId, JXLCompressParams*,
                                 const std::function<bool(float)>&, const std::string&);

void ProcessBoolFlag(jxl::Override value, JxlEncoderFrameSettingId id, JXLCompressParams* params) {
  if (value == jxl::Override::kDefault) return;
  params->AddOption(id, value == jxl::Override::kOn ? 1 : 0);
}

// Settles the distance in the order --distance, --quality, codec default, and stops on
// contradictions. Whether an option was given is asked of the parser and not read from args,
// because args->distance is overwritten here: a pass with an unknown codec leaves 1.0 in it, and a
// later pass that knows the input is a GIF must still arrive at 0.
void SetDistanceFromFlags(const CommandLineParser& parser, CompressArgs* args,
                          JXLCompressParams* params, Codec codec) {
  const bool distance_given = Matched(parser, args->distance_option_id);
  const bool alpha_distance_given = Matched(parser, args->alpha_distance_option_id);
  const bool quality_given = Matched(parser, args->quality_option_id);
  const char* both = "Must not set both --distance and --quality.\n";
  const char* quality_vs_jpeg =
      "Must not set quality below 100 in combination with --lossless_jpeg=1, which is set by "
      "default.\n";
  if (distance_given) {
    // While lossless_jpeg is nonzero, --distance=1 stops here, but --distance=0 is accepted
    // because it asks for no loss.
    if (args->distance != 0) {
      if (args->lossless_jpeg != 0) {
        Exit("Must not set non-zero distance in combination with --lossless_jpeg=1, which is set "
             "by default.\n");
      }
      if (quality_given) Exit(both);
    } else if (quality_given) {
      // Giving both options is refused even when they agree, as with distance 0 and quality 100.
      // The test only selects the message: the conflict with lossless_jpeg is named first when the
      // quality is not 100.
      Exit(args->quality != 100 && args->lossless_jpeg != 0 ? quality_vs_jpeg : both);
    }
  } else if (quality_given) {
    if (args->quality != 100 && args->lossless_jpeg != 0) Exit(quality_vs_jpeg);
    // Quality is just another scale for the distance: 90 becomes 1.0 and 100 becomes 0.
    args->distance = JxlEncoderDistanceFromQuality(args->quality);
  } else {
    args->distance = (codec == Codec::kJPG || codec == Codec::kGIF) ? 0.0f : 1.0f;
  }
  if ((distance_given || quality_given) && args->distance > 0) args->lossless_jpeg = 0;
  params->distance = args->distance;
  // Alpha does not follow the color distance: without its own option it stays at 0 even when the
  // color is lossy.
  params->alpha_distance = alpha_distance_given ? args->alpha_distance : 0.0f;
}

void ProcessFlags(Codec codec, const jxl::extras::PackedPixelFile& ppf,
                  const std::vector<uint8_t>* jpeg_bytes, const CommandLineParser& parser,
                  CompressArgs* args, JXLCompressParams* params) {
  // A tri-state left at its default appends nothing, so the encoder decides; an explicit off is
  // sent as 0.
  ProcessBoolFlag(args->modular, JXL_ENC_FRAME_SETTING_MODULAR, params);
  ProcessBoolFlag(args->keep_invisible, JXL_ENC_FRAME_SETTING_KEEP_INVISIBLE, params);
  ProcessBoolFlag(args->dots, JXL_ENC_FRAME_SETTING_DOTS, params);
  ProcessBoolFlag(args->patches, JXL_ENC_FRAME_SETTING_PATCHES, params);
  ProcessBoolFlag(args->gaborish, JXL_ENC_FRAME_SETTING_GABORISH, params);
  ProcessBoolFlag(args->group_order, JXL_ENC_FRAME_SETTING_GROUP_ORDER, params);
  ProcessBoolFlag(args->noise, JXL_ENC_FRAME_SETTING_NOISE, params);

  params->allow_expert_options = args->allow_expert_options;

  // The range is tested before the cast to 32 bits, so a wide value cannot shrink into a valid
  // one.
  if (args->strip_alpha < -1 || args->strip_alpha > 2) {
    Exit("Invalid --strip_alpha. Must be -1, 0, 1, or 2.\n");
  }
  params->strip_alpha = static_cast<int32_t>(args->strip_alpha);

  if (args->disable_perceptual_optimizations) {
    params->AddOption(JXL_ENC_FRAME_SETTING_DISABLE_PERCEPTUAL_HEURISTICS, 1);
  }

  // Checked for form here, before the loop near the end that looks only for the character 1.
  CheckFrameIndexing(args->frame_indexing);

  // The unsigned options are checked as signed values, so huge ones read as negative.
  if (args->allow_expert_options) {
    // Effort 11 is accepted only with allow_expert_options. The cast also gives the value the type
    // of the validator's argument, which the compiler needs to deduce the template type.
    ProcessFlag("effort", static_cast<int64_t>(args->effort), JXL_ENC_FRAME_SETTING_EFFORT, params,
                InRange(1, 11), "Valid range is {1, 2, ..., 11}.");
  } else {
    ProcessFlag("effort", static_cast<int64_t>(args->effort), JXL_ENC_FRAME_SETTING_EFFORT, params,
                InRange(1, 10), "Valid range is {1, 2, ..., 10}.");
  }
  ProcessFlag("brotli_effort", static_cast<int64_t>(args->brotli_effort),
              JXL_ENC_FRAME_SETTING_BROTLI_EFFORT, params, InRange(-1, 11),
              "Valid range is {-1, 0, 1, ..., 11}.");
  ProcessFlag("buffering", args->buffering, JXL_ENC_FRAME_SETTING_BUFFERING, params,
              InRange(-1, 3), "Valid values are -1, 0, 1, 2, 3.");
  ProcessFlag("epf", args->epf, JXL_ENC_FRAME_SETTING_EPF, params, InRange(-1, 3),
              "Valid range is {-1, 0, 1, 2, 3}.");
  ProcessFlag("faster_decoding", static_cast<int64_t>(args->faster_decoding),
              JXL_ENC_FRAME_SETTING_DECODING_SPEED, params, InRange(0, 4),
              "Valid range is {0, 1, 2, 3, 4}.");
  // The template type is spelled out because a plain function, unlike the std::function returned
  // by InRange, does not let the compiler deduce it.
  ProcessFlag<int64_t>("resampling", args->resampling, JXL_ENC_FRAME_SETTING_RESAMPLING, params,
                       IsResamplingFactor, "Valid values are {-1, 1, 2, 4, 8}.");
  ProcessFlag<int64_t>("ec_resampling", args->ec_resampling,
                       JXL_ENC_FRAME_SETTING_EXTRA_CHANNEL_RESAMPLING, params, IsResamplingFactor,
                       "Valid values are {-1, 1, 2, 4, 8}.");

  // Appended without a range check here; 0 is sent like any other value.
  params->AddFloatOption(JXL_ENC_FRAME_SETTING_PHOTON_NOISE, args->photon_noise_iso);
  params->AddOption(JXL_ENC_FRAME_SETTING_ALREADY_DOWNSAMPLED, args->already_downsampled ? 1 : 0);
  if (args->already_downsampled) {
    // The factor multiplies the signalled size: only a real downsampling factor makes sense.
    if (args->resampling != 2 && args->resampling != 4 && args->resampling != 8) {
      Exit("Invalid flag combination. Setting --already_downsampled requires setting "
           "--resampling to 2, 4 or 8.\n");
    }
    params->already_downsampled = static_cast<int32_t>(args->resampling);
  }

  SetDistanceFromFlags(parser, args, params, codec);

  bool responsive_given = Matched(parser, args->responsive_option_id);
  // The shortcut switches progressive_ac on outright, but fills in the other four only where they
  // still hold their default, so an explicit --progressive_dc=0 or --responsive=0 survives it.
  if (args->progressive) {
    args->progressive_ac = true;
    if (args->progressive_dc == -1) args->progressive_dc = 1;
    if (args->group_order == jxl::Override::kDefault) args->group_order = jxl::Override::kOn;
    if (args->patches == jxl::Override::kDefault) args->patches = jxl::Override::kOff;
    if (args->responsive == -1) {
      args->responsive = 1;
      responsive_given = true;
    }
  }

  // This check has to follow the shortcut, which may just have set group_order to on:
  // --center_x=100 passes together with --progressive, but on its own it stops here.
  if (args->group_order != jxl::Override::kOn && (args->center_x != -1 || args->center_y != -1)) {
    Exit("Invalid flag combination. Setting --center_x or --center_y requires setting "
         "--group_order=1.\n");
  }
  ProcessFlag("center_x", args->center_x, JXL_ENC_FRAME_SETTING_GROUP_ORDER_CENTER_X, params,
              AtLeast(-1), "Valid values are: -1 or [0 .. xsize).");
  ProcessFlag("center_y", args->center_y, JXL_ENC_FRAME_SETTING_GROUP_ORDER_CENTER_Y, params,
              AtLeast(-1), "Valid values are: -1 or [0 .. ysize).");
  // Read after the shortcut: --progressive alone sends 1 for this setting and 1 for the AC setting
  // below.
  ProcessFlag("progressive_dc", args->progressive_dc, JXL_ENC_FRAME_SETTING_PROGRESSIVE_DC, params,
              InRange(-1, 2), "Valid range is {-1, 0, 1, 2}.");
  params->AddOption(JXL_ENC_FRAME_SETTING_PROGRESSIVE_AC, args->progressive_ac ? 1 : 0);

  // Sent only when the option was on the command line or the shortcut has just chosen it;
  // otherwise the encoder keeps its own default.
  if (responsive_given) params->AddOption(JXL_ENC_FRAME_SETTING_RESPONSIVE, args->responsive);
  if (args->qprogressive_ac) params->AddOption(JXL_ENC_FRAME_SETTING_QPROGRESSIVE_AC, 1);

  ProcessFlag("modular_group_size", args->modular_group_size,
              JXL_ENC_FRAME_SETTING_MODULAR_GROUP_SIZE, params, InRange(-1, 3),
              "Valid range is {-1, 0, 1, 2, 3}.");
  ProcessFlag("modular_predictor", args->modular_predictor, JXL_ENC_FRAME_SETTING_MODULAR_PREDICTOR,
              params, InRange(-1, 15), "Valid range is {-1, 0, 1, ..., 15}.");
  ProcessFlag("modular_colorspace", args->modular_colorspace,
              JXL_ENC_FRAME_SETTING_MODULAR_COLOR_SPACE, params, InRange(-1, 41),
              "Valid range is {-1, 0, 1, ..., 41}.");
  // The percentages use the float instantiation, so fractions such as 12.5 are accepted.
  ProcessFlag("modular_ma_tree_learning_percent", args->modular_ma_tree_learning_percent,
              JXL_ENC_FRAME_SETTING_MODULAR_MA_TREE_LEARNING_PERCENT, params,
              InRangeFloat(-1, 100), "Valid range is [-1, 100].");
  ProcessFlag("modular_nb_prev_channels", args->modular_nb_prev_channels,
              JXL_ENC_FRAME_SETTING_MODULAR_NB_PREV_CHANNELS, params, InRange(-1, 11),
              "Valid range is {-1, 0, 1, ..., 11}.");

  // Clearing the flag in args, and not only in the appended option, also keeps a later pass over
  // the same args from printing the warning again.
  if (args->modular_lossy_palette && (args->progressive || args->qprogressive_ac)) {
    fputs("WARNING: --modular_lossy_palette is ignored in progressive mode.\n", stderr);
    args->modular_lossy_palette = false;
  }
  params->AddOption(JXL_ENC_FRAME_SETTING_LOSSY_PALETTE, args->modular_lossy_palette ? 1 : 0);

  ProcessFlag("modular_palette_colors", args->modular_palette_colors,
              JXL_ENC_FRAME_SETTING_PALETTE_COLORS, params, AtLeast(-1),
              "Valid values are: -1 or non-negative.");
  ProcessFlag("modular_channel_colors_global_percent", args->modular_channel_colors_global_percent,
              JXL_ENC_FRAME_SETTING_CHANNEL_COLORS_GLOBAL_PERCENT, params, InRangeFloat(-1, 100),
              "Valid range is [-1, 100].");
  ProcessFlag("modular_channel_colors_group_percent", args->modular_channel_colors_group_percent,
              JXL_ENC_FRAME_SETTING_CHANNEL_COLORS_GROUP_PERCENT, params, InRangeFloat(-1, 100),
              "Valid range is [-1, 100].");

  if constexpr (!jxl::extras::kEncoderHasSettings40To42) {
    // Served by our own output route, so the library cannot judge the value.
    if (args->output_mode < -1 || args->output_mode > 2) {
      Exit("Invalid flag value for --output_mode: Valid values are -1, 0, 1, 2.\n");
    }
  }
  // Counts beyond any machine are refused too: the library's pool would abort the process.
  if (const char* error = NumThreadsError(args->num_threads)) Exit(error);

  // These settings concern transcoding alone; for pixel input they are neither checked nor
  // appended.
  if (jpeg_bytes != nullptr) {
    ProcessBoolFlag(args->jpeg_reconstruction_cfl, JXL_ENC_FRAME_SETTING_JPEG_RECON_CFL, params);
    ProcessJpegReconstructionLfSmoothing(*args, params);
    ProcessBoolFlag(args->compress_boxes, JXL_ENC_FRAME_SETTING_JPEG_COMPRESS_BOXES, params);
  }

  // The options are applied through a cursor that stops at the first one meant for a later frame,
  // so this loop must stay behind every frame 0 option above and count upward. With the string 101
  // and two frames, only frame 0 gets an index entry: the third character has no frame. Frames
  // beyond the end of the string get none either. An empty ppf gives zero frames, so the pass
  // before decoding appends nothing here.
  const size_t num_frames =
      !ppf.chunked_frames.empty() ? ppf.chunked_frames.size() : ppf.frames.size();
  for (size_t i = 0; i < num_frames && i < args->frame_indexing.size(); ++i) {
    if (args->frame_indexing[i] == '1') params->AddOption(JXL_ENC_FRAME_INDEX_BOX, 1, i);
  }

  // Mind how the default tri-state is read: it counts as off for the container, which needs an
  // explicit on, but as on for compress_boxes below, which needs an explicit off.
  params->use_container = args->container == jxl::Override::kOn;
  params->jpeg_store_metadata = args->allow_jpeg_reconstruction != 0;
  params->intensity_target = args->intensity_target;
  params->override_bitdepth = args->override_bitdepth;
  params->codestream_level = SaturateToInt32(args->codestream_level);
  params->compress_boxes = args->compress_boxes != jxl::Override::kOff;
  params->premultiply = args->premultiply;
  params->upsampling_mode = SaturateToInt32(args->upsampling_mode);

  for (const auto& hint : args->color_hints_proxy.target) {
    // Only a hint with an empty value requests removal: the key exif with nothing after it sets
    // jpeg_strip_exif, while the same key with a value leaves the flag alone. Other keys are
    // passed over.
    if (!hint.value.empty()) continue;
    if (hint.key == "exif") params->jpeg_strip_exif = true;
    if (hint.key == "xmp") params->jpeg_strip_xmp = true;
    if (hint.key == "jumbf") params->jpeg_strip_jumbf = true;
  }
}

}  // namespace jpegxl::tools
