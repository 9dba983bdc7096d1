/*
 * Declares the encoder's command line: positional files first, then option groups that need more
 * -v the more specialised they are. Each registration ties a flag to a field and a parse function,
 * so parsing writes straight into the struct. Where it matters whether the user gave an option,
 * the returned id is kept beside the value. Help headings are table entries too, so the order of
 * the calls is the order of the help text.
 */
#include "jxl/zellenc/compress_args.h"

#include <string>

#include "jxl/extras/codec.h"
#include "jxl/tools/args.h"

namespace jpegxl::tools {
namespace {

// Tri-state options all show "0|1" and parse with ParseOverride.
CommandLineParser::OptionId AddOverrideOption(CommandLineParser* parser, char short_name,
                                              const char* long_name, const char* help_text,
                                              jxl::Override* storage, int verbosity_level) {
  // The placeholder and parse function are fixed here, so callers pass only what differs. An
  // Override has a third state beside 0 and 1, which remains when the option is not given and
  // leaves the choice open. A short name of 0 means that the option has only its long form.
  return parser->AddOptionValue(short_name, long_name, "0|1", help_text, storage, &ParseOverride,
                                verbosity_level);
}

// The list is built at run time because the readable formats depend on which codecs were compiled
// in.
std::string InputHelp() {
  std::string help = "the input can be " + jxl::extras::ListOfDecodeCodecs();
  // A build without a JPEG pixel decoder can still repack JPEG data losslessly, so the format is
  // named with that limit instead of being left out.
  if (!jxl::extras::CanDecode(jxl::extras::Codec::kJPG)) {
    help += ", JPEG (lossless recompression only)";
  }
  return help;
}

}  // namespace

// The parser receives the addresses of this object's fields. The object therefore has to stay in
// place until parsing is done, and a copy taken earlier would not see the parsed values.
void CompressArgs::AddCommandLineOptions(CommandLineParser* parser) {
  // The input is registered before the output, which fixes their order in the usage text and on
  // the command line.
  parser->AddPositional("INPUT", /*required=*/true, InputHelp(), &input, 0);
  parser->AddPositional("OUTPUT", /*required=*/true, "the compressed JXL output file", &output, 0);


  // A heading carries its own verbosity level. It has to match its group's, or the heading would
  // appear without its options or the options without their heading.
  parser->AddHelpLine("\nBasic options:", 0);
  // Distance and quality exclude each other, and their values alone cannot show which was typed:
  // -d 1.0 looks the same as a standing 1.0. The kept ids make that distinction. The range is help
  // text only and is not passed to ParseFloat.
  distance_option_id = parser->AddOptionValue('d', "distance", "DISTANCE",
      "Target visual distance in JND units, range: 0.0 .. 25.0.\n"
      "    0.0 = mathematically lossless, default for JPEG/GIF input.\n"
      "    1.0 = visually lossless, default for other input.\n"
      "    Recommended range: 0.5 .. 3.0. Higher values allow more distortion.\n"
      "Mutually exclusive with --quality.",
      &distance, &ParseFloat, 0);
  // The two scales run in opposite directions: quality 100 corresponds to distance 0.0, and
  // quality 90 to about 1.0. The value is stored here as typed, with no conversion during parsing.
  quality_option_id = parser->AddOptionValue('q', "quality", "QUALITY",
      "Internally mapped to --distance, range: 0 .. 100.\n"
      "    100 = mathematically lossless. 90 = visually lossless.\n"
      "    Quality values roughly match libjpeg quality.\n"
      "    Recommended range: 68 .. 96. Mutually exclusive with --distance.",
      &quality, &ParseFloat, 0);
  // The parser is not told the upper limit, so 11 also reaches the field. The range text leaves it
  // out because it depends on allow_expert_options, registered further down.
  parser->AddOptionValue('e', "effort", "EFFORT",
      "Encoder effort, range: 1 .. 10, default = 7.\n"
      "    Higher values allow more computation, generally achieving smaller output at same quality.\n"
      "    For lossy encoding, higher effort should achieve more accurate quality.",
      &effort, &ParseUnsigned, 0);
  // SetBooleanTrue can only switch a field on, so a flag's field has to start as false, and
  // repeating the flag changes nothing.
  parser->AddFlag('V', "version",
      "Print encoder library version number and exit.",
      &version, &SetBooleanTrue, 0);
  parser->AddFlag(0, "quiet",
      "Minimal printing.",
      &quiet, &SetBooleanTrue, 0);
  // The boolean cannot count repeats. The parser's own verbosity does that, and the same number
  // decides which help levels are printed.
  parser->AddFlag('v', "verbose",
      "Verbose printing; can be repeated and also applies to help (!).",
      &verbose, &SetBooleanTrue, 0);

  parser->AddHelpLine("\nAdvanced options:", 1);
  // The id separates an explicit -a 0.0 from the default of the same value, so an intended
  // lossless alpha can be told from no request.
  alpha_distance_option_id = parser->AddOptionValue('a', "alpha_distance", "DISTANCE",
      "Target visual distance for the alpha channel, range: 0.0 .. 25.0, default = 0.0.\n"
      "    0.0 = mathematically lossless. 1.0 = visually lossless.\n"
      "    Recommended range: 0.5 .. 3.0.",
      &alpha_distance, &ParseFloat, 1);
  // Four modes do not fit an Override, so this is a signed number. Mode 2 looks at the content and
  // mode 1 does not: a partly transparent image keeps its alpha under 2 and loses it under 1.
  parser->AddOptionValue(0, "strip_alpha", "-1|0|1|2",
      "Alpha stripping mode:\n"
      "    -1 = Encoder chooses (default: strip if empty for lossy, keep for lossless).\n"
      "     0 = Never strip (always keep alpha).\n"
      "     1 = Always strip alpha.\n"
      "     2 = Strip if empty (fully opaque).",
      &strip_alpha, &ParseInt64, 1);
  parser->AddFlag('p', "progressive",
      "More progressive/responsive decoding.",
      &progressive, &SetBooleanTrue, 1);
  // Here 0 and 1 name two orders rather than off and on. Center-first is the one that center_x and
  // center_y refer to.
  AddOverrideOption(parser, 0, "group_order",
      "Order in which groups are stored in the codestream for progressive rendering, default = 0.\n"
      "    0 = scanline order. 1 = center-first order.",
      &group_order, 1);
  AddOverrideOption(parser, 0, "container",
      "0 = do not use the container format unless it is needed.\n"
      "    1 = use the container format even if it is not needed.",
      &container, 1);
  AddOverrideOption(parser, 0, "compress_boxes",
      "Disable/enable Brotli compression for metadata boxes, default = 1. 0 = disable. 1 = enable.",
      &compress_boxes, 1);
  parser->AddOptionValue(0, "brotli_effort", "EFFORT",
      "Brotli effort, range: 0 .. 11, default = 9.\n"
      "    Higher values allow more computation targeting higher density.",
      &brotli_effort, &ParseUnsigned, 1);
  AddOverrideOption(parser, 'm', "modular",
      "0 = use VarDCT mode. 1 = use modular mode. Default = encoder chooses.",
      &modular, 1);
  // A plain integer has no state for not given, unlike an Override. The kept id supplies it, so an
  // explicit 1 can be told from the default 1.
  lossless_jpeg_option_id = parser->AddOptionValue('j', "lossless_jpeg", "0|1",
      "0 = decode JPEG input to pixels and reencode. 1 = losslessly transcode JPEG data. Default = 1.",
      &lossless_jpeg, &ParseSigned, 1);
  // Signed because -1 and 0 mean different things: the first leaves the count to the machine, the
  // second turns worker threads off.
  parser->AddOptionValue(0, "num_threads", "THREADS",
      "Number of worker threads, default = -1.\n"
      "    -1 = use machine default. 0 = do not use multithreading.",
      &num_threads, &ParseSigned, 1);
  // This option and intensity_target have parse functions of their own, so what counts as a valid
  // number is decided there and not by ParseFloat.
  parser->AddOptionValue(0, "photon_noise_iso", "ISO_FILM_SPEED",
      "Add noise to the image emulating photographic film or sensor noise, default = 0.\n"
      "    Higher values add more noise, e.g. 100 gives a low amount of noise, 3200 gives a lot of noise.",
      &photon_noise_iso, &ParsePhotonNoiseParameter, 1);
  parser->AddOptionValue(0, "intensity_target", "NITS",
      "Upper bound on the intensity level present in the image, in nits.\n"
      "    0 = choose a sensible value based on the color encoding. Default = 0.",
      &intensity_target, &ParseIntensityTarget, 1);
  // Pairs are appended, not overwritten, so the option can be repeated: -x color_space=sRGB -x
  // strip=exif leaves two hints. The template argument names the type that collects them.
  parser->AddOptionValue('x', "dec-hints", "key=value",
      "Use with 'raw' formats like PPM which do not store colorspace information\n"
      "    and metadata, or to strip or modify metadata from formats that do.\n"
      "    The key 'color_space' indicates an enumerated ColorEncoding, for example:\n"
      "      -x color_space=RGB_D65_SRG_Per_SRG is sRGB with perceptual rendering intent\n"
      "      -x color_space=RGB_D65_202_Rel_PeQ is Rec.2100 PQ with relative rendering intent\n"
      "    Shorthands: sRGB, DisplayP3, Adobe98, ProPhoto, Rec2100PQ, Rec2100HLG\n"
      "    The key 'icc_pathname' refers to a binary file containing an ICC profile.\n"
      "    The keys 'exif', 'xmp', and 'jumbf' refer to a binary file containing metadata;\n"
      "    existing metadata of the same type will be overwritten.\n"
      "    Specific metadata can be stripped using e.g. -x strip=exif.\n"
      "    Stripping metadata with lossless JPEG recompression won't allow reconstruction,\n"
      "    hence `--allow_jpeg_reconstruction=0` must be passed in this case.",
      &color_hints_proxy, &ParseAndAppendKeyValue<ColorHintsProxy>, 1);

  parser->AddHelpLine("\nMore advanced options:", 2);
  // Separate from lossless_jpeg: with 0 here the JPEG data is still transcoded without loss, but
  // the data needed to rebuild the original file is not stored.
  parser->AddOptionValue(0, "allow_jpeg_reconstruction", "0|1",
      "Disable/enable storing JPEG reconstruction metadata with lossless JPEG transcoding, \n"
      "    default = 1. 0 = disable. 1 = enable.",
      &allow_jpeg_reconstruction, &ParseSigned, 2);
  parser->AddOptionValue(0, "codestream_level", "-1|5|10",
      "The codestream level.",
      &codestream_level, &ParseInt64, 2);
  parser->AddOptionValue(0, "buffering", "-1..3",
      "Controls how much input buffering libjxl uses, affecting memory usage and compression quality.\n"
      "    -1 = encoder chooses (default). 0 = buffer entire image (most memory, best compression).\n"
      "    1 = stream input for large images. 2 = stream input with a lower threshold.\n"
      "    3 = deprecated; use --output_mode to control output streaming.",
      &buffering, &ParseInt64, -1);
  parser->AddOptionValue(0, "faster_decoding", "0..4",
      "Higher values improve decode speed at the expense of quality or density, default = 0.",
      &faster_decoding, &ParseUnsigned, 2);
  // Signed so that -1 can stand beside the forced choices 0 and 1.
  parser->AddOptionValue(0, "premultiply", "-1|0|1",
      "Force premultiplied (associated) alpha.",
      &premultiply, &ParseSigned, 2);
  // The default depends on whether the output is lossy, which is not known during registration.
  // The Override keeps the question open until then.
  AddOverrideOption(parser, 0, "keep_invisible",
      "0 = allow modifying invisible pixels for better density, default for lossy output.\n"
      "    1 = preserve colors of invisible pixels, default for lossless output.",
      &keep_invisible, 2);
  // Zero is a real position, the left edge, so the middle needs a value outside the image; hence
  // -1 and a signed parser.
  parser->AddOptionValue(0, "center_x", "-1..XSIZE",
      "Set the horizontal position of center for center-first group ordering, range: [-1 .. xsize).\n"
      "    -1 = middle of the image. Default = -1.",
      &center_x, &ParseInt64, 2);
  parser->AddOptionValue(0, "center_y", "-1..YSIZE",
      "Set the vertical position of center for center-first group ordering, range: [-1 .. xsize).\n"
      "    -1 = middle of the image. Default = -1.",
      &center_y, &ParseInt64, 2);
  parser->AddFlag(0, "progressive_ac",
      "Use the progressive mode for AC.",
      &progressive_ac, &SetBooleanTrue, 2);
  parser->AddFlag(0, "qprogressive_ac",
      "Use the progressive mode for AC with shift quantization.",
      &qprogressive_ac, &SetBooleanTrue, 2);
  // Zero switches the extra passes off, while -1 leaves their number to the encoder, so the two
  // are not interchangeable.
  parser->AddOptionValue(0, "progressive_dc", "-1..2",
      "Number of progressive-DC frames, default = -1. -1 = encoder chooses.\n"
      "    0 = disable. 1 = extra 64x64 low-resolution pass. 2 = extra 512x512 and 64x64 passes.",
      &progressive_dc, &ParseInt64, 2);
  // The factor applies to each axis: 2 merges 4 pixels into one, and 8 merges 64.
  parser->AddOptionValue(0, "resampling", "-1|1|2|4|8",
      "Resampling for color channels, default = -1.\n"
      "    -1 = apply resampling only for very low quality.\n"
      "    1 = 1x1 downsampling. 2 = 2x2 downsampling. 4 = 4x4 downsampling. 8 = 8x8 downsampling.",
      &resampling, &ParseInt64, 2);
  // Held apart from the color factor, so color can be reduced while alpha keeps its full
  // resolution.
  parser->AddOptionValue(0, "ec_resampling", "-1|1|2|4|8",
      "Resampling for extra channels. Same as --resampling but for extra channels like alpha.",
      &ec_resampling, &ParseInt64, 2);
  // Works together with resampling, which supplies the factor the decoder has to upsample by.
  // Without this flag the encoder would shrink an already reduced image a second time.
  parser->AddFlag(0, "already_downsampled",
      "Do not downsample before encoding, but still signal that the decoder should upsample.",
      &already_downsampled, &SetBooleanTrue, 2);
  parser->AddOptionValue(0, "upsampling_mode", "-1|0|1",
      "Decoder upsampling mode, mostly useful in combination with --already_downsampled.\n"
      "    -1 = non-separable upsampling. 0 = nearest neighbor (useful for pixel art). Default = -1.",
      &upsampling_mode, &ParseInt64, 2);
  parser->AddOptionValue(0, "epf", "-1..3",
      "Edge preserving filter strength, default = -1. -1 = encoder chooses.",
      &epf, &ParseInt64, 2);
  AddOverrideOption(parser, 0, "gaborish",
      "0 = don't use the gaborish filter. 1 = use gaborish. Default = encoder chooses.",
      &gaborish, 2);
  // Zero is no usable depth and can therefore stand for the depth of the input image.
  parser->AddOptionValue(0, "override_bitdepth", "BITDEPTH",
      "Set the bit depth, default = 0. 0 = use the input image bit depth.",
      &override_bitdepth, &ParseUnsigned, 2);

  parser->AddHelpLine("\nOptions for experimentation / benchmarking:", 3);
  AddOverrideOption(parser, 0, "noise",
      "Disable/enable adaptive noise generation, default = encoder chooses. 0 = disable. 1 = enable.\n"
      "    It is recommended to use --photon_noise_iso instead.",
      &noise, 3);
  AddOverrideOption(parser, 0, "jpeg_reconstruction_cfl",
      "Disable/enable chroma-from-luma (CFL) for lossless JPEG reconstruction.\n"
      "    0 = disable. 1 = enable.",
      &jpeg_reconstruction_cfl, 3);
  parser->AddOptionValue(0, "jpeg_reconstruction_lfs", "-1|0|1",
      "Disable/enable LF Smoothing for lossless JPEG reconstruction.\n"
      "    -1 = default (let encoder decide), 0 = disable, 1 = enable.",
      &jpeg_reconstruction_lfs, &ParseInt64, -1);
  parser->AddOptionValue(0, "num_reps", "REPS",
      "How many times to compress, for benchmarking.",
      &num_reps, &ParseUnsigned, 3);
  // Reading and writing in pieces are two independent flags, so either can be tried without the
  // other.
  parser->AddFlag(0, "streaming_input",
      "Enable streaming processing of the input file, supported for PPM and PGM input.",
      &streaming_input, &SetBooleanTrue, 3);
  parser->AddFlag(0, "streaming_output",
      "Enable incremental writing of the output file.",
      &streaming_output, &SetBooleanTrue, 3);
  parser->AddOptionValue(0, "output_mode", "-1..2",
      "Output mode: -1 = default (let encoder decide),0 = buffer output internally./n    1 = streaming with seeking, 2 = OOO jxlp(ftyp v1, no seeking required).",
      &output_mode, &ParseInt64, 3);
  parser->AddFlag(0, "disable_output",
      "Do not write an output file.",
      &disable_output, &SetBooleanTrue, 3);
  // As Overrides, dots and patches distinguish an explicit 0, which forbids them, from no option
  // at all, which leaves them to the encoder.
  AddOverrideOption(parser, 0, "dots",
      "Disable/enable dots generation. 0 = disable. 1 = enable. Default = encoder chooses.",
      &dots, 3);
  AddOverrideOption(parser, 0, "patches",
      "Disable/enable patches generation. 0 = disable. 1 = enable. Default = encoder chooses.",
      &patches, 3);
  // Stored as plain text, one character per frame: 101 indexes frames 0 and 2. By the pattern, a
  // string that indexes anything has to begin with 1, so 011 falls outside it.
  parser->AddOptionValue(0, "frame_indexing", "INDICES",
      "INDICES is of the form '^(0*|1[01]*)'. The i-th position indicates whether the i-th\n"
      "    frame will be indexed in the frame index box.",
      &frame_indexing, &ParseString, 3);
  // Only sets a field, as -e does, so it may come before or after -e 11 on the command line.
  parser->AddFlag(0, "allow_expert_options",
      "Allow setting effort to 11 for somewhat denser lossless compression at an extreme compute cost.",
      &allow_expert_options, &SetBooleanTrue, 3);
  parser->AddFlag(0, "disable_perceptual_optimizations",
      "Disable perceptual optimizations.",
      &disable_perceptual_optimizations, &SetBooleanTrue, 4);

  parser->AddHelpLine("\nModular mode options:", 4);
  // The value is a share of the pixels, so 50 learns from half of them. Zero gives up the trees
  // altogether, while -1 leaves the share to the encoder.
  parser->AddOptionValue('I', "iterations", "PERCENT",
      "Percentage of pixels used to learn MA trees, default = -1.\n"
      "    -1 = encoder chooses. 0 = don't use MA trees.\n"
      "    Higher values use more memory and may result in better compression.",
      &modular_ma_tree_learning_percent, &ParseFloat, 4);
  // Zero is a fixed choice, plain RGB, and not a request for the default; -1 is what starts the
  // search among several transforms.
  parser->AddOptionValue('C', "modular_colorspace", "-1..41",
      "Color transform, default = -1. -1 = try several per group, depending on effort. 0 = RGB (none).\n"
      "    1 .. 41 = fixed RCT. 6 = YCoCg.",
      &modular_colorspace, &ParseInt64, 4);
  // The side length is 128 shifted left by the value: 0 gives 128, and 3 gives 128 * 8 = 1024.
  parser->AddOptionValue('g', "modular_group_size", "-1..3",
      "Group size, default = -1.\n"
      "    -1 = encoder chooses. 0 = 128x128. 1 = 256x256. 2 = 512x512. 3 = 1024x1024.",
      &modular_group_size, &ParseInt64, 4);
  // Values up to 13 select a single predictor, while 14 and 15 use several. The default follows
  // the effort, which may come later on the command line, so it cannot be settled during
  // registration.
  parser->AddOptionValue('P', "modular_predictor", "0..15",
      "Predictor(s) to use. 0 = zero. 1 = left. 2 = top. 3 = avg0. 4 = select. 5 = gradient.\n"
      "    6 = weighted. 7 = topright. 8 = topleft. 9 = leftleft. 10 = avg1. 11 = avg2. 12 = avg3.\n"
      "    13 = toptop predictive average. 14 = mix 5 and 6. 15 = mix everything.\n"
      "    Default = 14 at effort < 10 and 15 at effort 10.",
      &modular_predictor, &ParseInt64, 4);
  parser->AddOptionValue('E', "modular_nb_prev_channels", "-1..11",
      "Maximum number of previous-channel MA tree properties to use, default -1. -1 = encoder chooses.",
      &modular_nb_prev_channels, &ParseInt64, 4);
  // The limit is inclusive: at 256 an image of exactly 256 colors qualifies and one of 257 does
  // not.
  parser->AddOptionValue(0, "modular_palette_colors", "COLORS",
      "Use palette if number of colors is smaller than or equal to this.",
      &modular_palette_colors, &ParseInt64, 4);
  parser->AddFlag(0, "modular_lossy_palette",
      "Use delta palette in a lossy way; it is recommended to also set --modular_palette_colors=0 \n"
      "    with this option to use the default palette only.",
      &modular_lossy_palette, &SetBooleanTrue, 4);
  // The percentage is taken of the possible sample values. For 8-bit samples that is 256, so 80
  // gives 204.8, and a channel using at most 204 different values qualifies.
  parser->AddOptionValue('X', "pre-compact", "PERCENT",
      "Use global channel palette if the number of sample values is smaller\n"
      "    than this percentage of the nominal range. ",
      &modular_channel_colors_global_percent, &ParseFloat, 4);
  // The same test made within one group. A channel too varied as a whole can still pass in a group
  // that uses few values.
  parser->AddOptionValue('Y', "post-compact", "PERCENT",
      "Use local (per-group) channel palette if the number of sample values is\n"
      "    smaller than this percentage of the nominal range.",
      &modular_channel_colors_group_percent, &ParseFloat, 4);
  // The default differs between lossless and lossy output, and a number cannot show that it was
  // left alone. The id lets an explicit 0 or 1 take precedence over that default.
  responsive_option_id = parser->AddOptionValue('R', "responsive", "0|1",
      "0 = don't apply the Squeeze transform. Default for lossless output.\n"
      "    1 = apply the Squeeze transform. Default for lossy output.",
      &responsive, &ParseInt64, 4);
}

}  // namespace jpegxl::tools
