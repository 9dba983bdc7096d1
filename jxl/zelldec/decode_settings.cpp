/*
 * Turns the parsed command line into the pixel formats and parameter structs that the decoder
 * takes. The functions keep no state. For pixels, a format list from a writer or from
 * FloatOutputFormats, extended by WithAlphaTwins when alpha is to be blended, goes into
 * PixelParams, which gets its bit depth from OutputBitDepth. Rebuilding a JPEG uses
 * ReconstructionParams, which needs no format list.
 */
#include "jxl/zelldec/decode_settings.h"

#include <limits>

namespace jpegxl::tools {

std::vector<JxlPixelFormat> FloatOutputFormats() {
  std::vector<JxlPixelFormat> formats;
  for (uint32_t channels = 1; channels <= 4; ++channels) {
    formats.push_back({channels, JXL_TYPE_FLOAT, JXL_BIG_ENDIAN, 0});
    formats.push_back({channels, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN, 0});
  }
  return formats;
}

std::vector<JxlPixelFormat> WithAlphaTwins(const std::vector<JxlPixelFormat>& formats) {
  // The originals keep their order and come first. Twins are appended without looking for
  // duplicates: channel counts 1, 3, 4 become 1, 3, 4, 2, 4.
  std::vector<JxlPixelFormat> all = formats;
  for (const JxlPixelFormat& format : formats) {
    // Two and four channels already include alpha.
    if (format.num_channels != 1 && format.num_channels != 3) continue;
    JxlPixelFormat twin = format;
    ++twin.num_channels;
    all.push_back(twin);
  }
  return all;
}

JxlBitDepth OutputBitDepth(int bits_per_sample) {
  // Zero and negative values are handled apart, so the cast to unsigned sees only positive counts:
  // 10 asks for 10 bits, -1 leaves the depth to the pixel format.
  if (bits_per_sample == 0) return {JXL_BIT_DEPTH_FROM_CODESTREAM, 0, 0};
  if (bits_per_sample > 0) {
    return {JXL_BIT_DEPTH_CUSTOM, static_cast<uint32_t>(bits_per_sample), 0};
  }
  return {JXL_BIT_DEPTH_FROM_PIXEL_FORMAT, 0, 0};
}

jxl::extras::JXLDecompressParams ReconstructionParams(const DecompressArgs& args,
                                                      JxlParallelRunner runner, void* opaque) {
  jxl::extras::JXLDecompressParams params;
  params.runner = runner;
  params.runner_opaque = opaque;
  params.allow_partial_input = args.allow_partial_files;
  // The largest value means no limit on progressive passes, and a downsampling of 1 asks for full
  // resolution.
  params.max_passes = std::numeric_limits<uint32_t>::max();
  params.max_downsampling = 1;
  params.use_image_callback = true;
  params.unpremultiply_alpha = false;
  params.output_bitdepth = {JXL_BIT_DEPTH_FROM_PIXEL_FORMAT, 0, 0};
  return params;
}

jxl::extras::JXLDecompressParams PixelParams(const DecompressArgs& args,
                                             const std::vector<JxlPixelFormat>& accepted,
                                             bool accepts_cmyk, JxlParallelRunner runner,
                                             void* opaque) {
  jxl::extras::JXLDecompressParams params;
  params.accepted_formats = accepted;
  params.color_space = args.color_space;
  // A writer that cannot take CMYK gets such images converted to sRGB; for the others the field
  // keeps its default.
  if (!accepts_cmyk) params.cmyk_fallback_color_space = "sRGB";
  params.display_nits = static_cast<float>(args.display_nits);
  params.render_spotcolors = args.render_spotcolors;
  params.coalescing = args.coalescing;
  // The decoder applies the stored orientation itself, so the pixels arrive upright.
  params.keep_orientation = false;
  params.runner = runner;
  params.runner_opaque = opaque;
  params.allow_partial_input = args.allow_partial_files;
  params.max_passes = std::numeric_limits<uint32_t>::max();
  params.max_downsampling = args.downsampling;
  params.use_image_callback = true;
  // Every format the writers produce holds straight alpha (PNG and PAM define it so), so
  // premultiplied colour is divided out here; the decoder then clears the premultiplied flag and
  // blending onto a background uses the straight formula.
  params.unpremultiply_alpha = true;
  params.output_bitdepth = OutputBitDepth(args.bits_per_sample);
  return params;
}

}  // namespace jpegxl::tools
