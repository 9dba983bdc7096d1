/*
 * Turns decoded pixels, or an existing JPEG file, into JPEG XL through the libjxl encoder.
 * EncodeImageJXL creates the encoder, applies the frame 0 options and picks the container, then
 * either transcodes the JPEG or sends image description, metadata boxes and frames in that order.
 * One settings object and one option cursor are shared by the frames, so a setting stays in force
 * until a later option changes it. The result leaves through the caller's output processor or is
 * collected in a growing byte vector. Failing steps print to stderr and return false, which ends
 * the encode.
 */
#include "jxl/zellenc/encode_jxl.h"

#include <jxl/encode_cxx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "jxl/extras/color_encoding_check.h"
#include "jxl/zellenc/exif_tiff.h"
#include "jxl/zellenc/library_support.h"

namespace jxl {
namespace extras {
namespace {

// Returns false so that a caller can report and leave in one statement. fputs adds no line end, so
// each message brings its own.
bool Fail(const char* message) {
  fputs(message, stderr);
  return false;
}

// Any non-empty field makes EncodeImageJXL choose the container format, because metadata boxes
// cannot live in a bare codestream.
bool HasMetadata(const PackedMetadata& metadata) {
  return !metadata.exif.empty() || !metadata.xmp.empty() || !metadata.jhgm.empty() ||
         !metadata.jumbf.empty() || !metadata.iptc.empty();
}

// Only the first setting 39 in the list counts.
bool PerceptualHeuristicsDisabled(const std::vector<JXLOption>& options) {
  for (const JXLOption& option : options) {
    if (option.id == JXL_ENC_FRAME_SETTING_DISABLE_PERCEPTUAL_HEURISTICS) {
      // is_float is tested first so that value.i is read only when it is the union member that was
      // set. A float entry therefore counts as not disabled.
      return !option.is_float && option.value.i == 1;
    }
  }
  return false;
}

// The array reference accepts only four characters plus the terminator, which is checked at
// compile time. An empty payload counts as success and writes no box, so callers can pass each
// field unconditionally.
bool AddBox(JxlEncoder* encoder, const char (&type)[5], const std::vector<uint8_t>& payload,
            bool compress) {
  if (payload.empty()) return true;
  JxlBoxType box_type;
  // Copies four bytes and drops the terminator. The error message below prints type instead of
  // box_type because %s needs that terminator.
  memcpy(box_type, type, sizeof box_type);
  if (JXL_ENC_SUCCESS !=
      JxlEncoderAddBox(encoder, box_type, payload.data(), payload.size(), compress)) {
    fprintf(stderr, "JxlEncoderAddBox() failed (%s).\n", type);
    return false;
  }
  return true;
}

bool AddMetadataBoxes(JxlEncoder* encoder, const PackedMetadata& metadata, bool compress) {
  // The library refuses JxlEncoderAddBox until boxes have been enabled, so this has to come first.
  if (JXL_ENC_SUCCESS != JxlEncoderUseBoxes(encoder)) return Fail("JxlEncoderUseBoxes() failed.\n");
  // Boxes are queued in the order written here, and the || chain stops at the first failure, so
  // later ones are then not attempted.
  if (!AddBox(encoder, "Exif", ExifBoxPayload(metadata.exif), compress) ||
      !AddBox(encoder, "xml ", metadata.xmp, compress) ||
      !AddBox(encoder, "jumb", metadata.jumbf, compress) ||
      !AddBox(encoder, "xml ", metadata.iptc, compress) ||
      !AddBox(encoder, "jhgm", metadata.jhgm, compress)) {
    return false;
  }
  // Declares that no more boxes follow; an AddBox call after this point would be rejected.
  JxlEncoderCloseBoxes(encoder);
  return true;
}

bool SetContainer(JxlEncoder* encoder, bool use_container) {
  if (JXL_ENC_SUCCESS != JxlEncoderUseContainer(encoder, use_container)) {
    return Fail("JxlEncoderUseContainer failed.\n");
  }
  return true;
}

// Settings only affect a JPEG added after them, so all the storing and stripping choices are made
// before JxlEncoderAddJPEGFrame.
bool AddJpegFrame(JxlEncoder* encoder, JxlEncoderFrameSettings* settings,
                  const JXLCompressParams& params, const std::vector<uint8_t>& jpeg_bytes) {
  if (params.jpeg_store_metadata) {
    if (JXL_ENC_SUCCESS != JxlEncoderStoreJPEGMetadata(encoder, JXL_TRUE)) {
      return Fail("Storing JPEG metadata failed.\n");
    }
    // Rebuilding the exact JPEG bytes needs the Exif and XMP data, so a request to keep
    // reconstruction data and drop either one is contradictory and refused.
    if (params.jpeg_strip_exif) return Fail("Cannot store metadata and strip exif at the same time.\n");
    if (params.jpeg_strip_xmp) return Fail("Cannot store metadata and strip xmp at the same time.\n");
  } else {
    if (params.jpeg_strip_exif) {
      JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_JPEG_KEEP_EXIF, 0);
    }
    if (params.jpeg_strip_xmp) {
      JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_JPEG_KEEP_XMP, 0);
    }
  }
  if (params.jpeg_strip_jumbf) {
    JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_JPEG_KEEP_JUMBF, 0);
  }
  if (JXL_ENC_SUCCESS != JxlEncoderAddJPEGFrame(settings, jpeg_bytes.data(), jpeg_bytes.size())) {
    // The status only says that adding failed. The encoder's error code separates unreadable input
    // from a JPEG whose reconstruction data could not be built, and the user can work around the
    // latter.
    switch (JxlEncoderGetError(encoder)) {
      case JXL_ENC_ERR_BAD_INPUT:
        return Fail(
            "Error while decoding the JPEG image. It may be corrupt (e.g. truncated) or of an "
            "unsupported type (e.g. CMYK).\n");
      case JXL_ENC_ERR_JBRD:
        return Fail(
            "JPEG bitstream reconstruction data could not be created. Possibly there is too much "
            "tail data.\nTry using --allow_jpeg_reconstruction 0, to losslessly recompress the "
            "JPEG image data without bitstream reconstruction data.\n");
      default:
        return Fail("JxlEncoderAddJPEGFrame() failed.\n");
    }
  }
  return true;
}

// Must run before boxes and frames are added. Within it, basic info precedes the colour profile
// and the extra-channel distance, since the library checks those against it.
bool SetImageDescription(JxlEncoder* encoder, JxlEncoderFrameSettings* settings,
                         const JXLCompressParams& params, const PackedPixelFile& ppf) {
  // A working copy: the size, depth and channel count changed below are only signalled, while the
  // frame code keeps reading the unmodified ppf.info.
  JxlBasicInfo info = ppf.info;
  // The factor is checked by the flag processing; still refuse a size that does not fit.
  const uint64_t factor = params.already_downsampled > 0 ? params.already_downsampled : 0;
  // Multiplied in 64 bits so overflow can be seen. A width of 3000000000 with factor 2 gives
  // 6000000000 and is refused; in 32 bits it would wrap to 1705032704 and pass. A zero or negative
  // factor has become 0 and is refused too.
  const uint64_t xsize = uint64_t{info.xsize} * factor;
  const uint64_t ysize = uint64_t{info.ysize} * factor;
  if (factor == 0 || xsize > std::numeric_limits<uint32_t>::max() ||
      ysize > std::numeric_limits<uint32_t>::max()) {
    return Fail("JxlEncoderSetBasicInfo() failed.\n");
  }
  info.xsize = static_cast<uint32_t>(xsize);
  info.ysize = static_cast<uint32_t>(ysize);
  if (params.intensity_target > 0) info.intensity_target = params.intensity_target;
  const uint32_t alpha_channels = info.alpha_bits != 0 ? 1 : 0;
  // Alpha is itself an extra channel, so alpha_bits of 8 with a count of 0 is raised to 1. A count
  // that is already 1 or more is kept.
  if (info.num_extra_channels < alpha_channels) info.num_extra_channels = alpha_channels;
  // Lossless coding needs the samples kept in their original colour space; with JXL_FALSE the
  // library would convert to XYB and JxlEncoderSetFrameLossless below would fail.
  info.uses_original_profile =
      (params.distance == 0 || PerceptualHeuristicsDisabled(params.options)) ? JXL_TRUE
                                                                             : JXL_FALSE;
  if (params.override_bitdepth != 0) {
    // A depth beyond 32 bits saturates, so the library refuses it instead of seeing it wrapped.
    info.bits_per_sample = static_cast<uint32_t>(
        std::min<uint64_t>(params.override_bitdepth, std::numeric_limits<uint32_t>::max()));
    // An exponent width of 0 means integer samples. An override of 32 is thus signalled as float
    // with 8 exponent bits, while 16 is signalled as 16-bit integer.
    info.exponent_bits_per_sample = params.override_bitdepth == 32 ? 8 : 0;
  }
  if (JXL_ENC_SUCCESS != JxlEncoderSetCodestreamLevel(encoder, params.codestream_level)) {
    return Fail("Setting --codestream_level failed.\n");
  }
  if (JXL_ENC_SUCCESS != JxlEncoderSetBasicInfo(encoder, &info)) {
    return Fail("JxlEncoderSetBasicInfo() failed.\n");
  }
  // Gets the same factor that scaled the size above: 1000x600 pixels with factor 2 are signalled
  // as 2000x1200, and the decoder upsamples to fill them.
  if (JXL_ENC_SUCCESS != JxlEncoderSetUpsamplingMode(encoder, params.already_downsampled,
                                                     params.upsampling_mode)) {
    return Fail("JxlEncoderSetUpsamplingMode() failed.\n");
  }
  // Describes how samples in the input buffers are scaled, which is separate from the depth
  // signalled in the basic info.
  if (JXL_ENC_SUCCESS != JxlEncoderSetFrameBitDepth(settings, &ppf.input_bitdepth)) {
    return Fail("JxlEncoderSetFrameBitDepth() failed.\n");
  }
  // Index 0 is where SetupFrame places alpha. The call is skipped without alpha because that
  // channel might not exist.
  if (ppf.info.alpha_bits != 0 &&
      JXL_ENC_SUCCESS != JxlEncoderSetExtraChannelDistance(settings, 0, params.alpha_distance)) {
    return Fail("Setting alpha distance failed.\n");
  }
  if (params.distance == 0 && JXL_ENC_SUCCESS != JxlEncoderSetFrameLossless(settings, JXL_TRUE)) {
    return Fail("JxlEncoderSetFrameLossless() failed.\n");
  }
  // Only one colour description is sent. Which one is primary is decided by the input, so an ICC
  // profile is passed on as bytes and skips the check made for the enumerated encoding.
  if (ppf.primary_color_representation == ColorRepresentation::kIccIsPrimary) {
    if (JXL_ENC_SUCCESS != JxlEncoderSetICCProfile(encoder, ppf.icc.data(), ppf.icc.size())) {
      return Fail("JxlEncoderSetICCProfile() failed.\n");
    }
  } else {
    // The library aborts the process on some encodings it cannot make a profile of.
    if (!ColorEncodingIsRepresentable(ppf.color_encoding)) {
      return Fail("Invalid color encoding: white point, primaries or gamma out of range.\n");
    }
    if (JXL_ENC_SUCCESS != JxlEncoderSetColorEncoding(encoder, &ppf.color_encoding)) {
      return Fail("JxlEncoderSetColorEncoding() failed.\n");
    }
  }
  return true;
}

// The extra channels a frame must supply images for: all declared ones (alpha counted) minus
// those interleaved into the colour image.
bool FrameLayoutFits(const PackedPixelFile& ppf, const PackedFrame& frame, size_t frame_index) {
  const uint32_t alpha_channels = ppf.info.alpha_bits != 0 ? 1 : 0;
  const size_t declared = std::max(ppf.info.num_extra_channels, alpha_channels);
  const size_t color_channels = frame.color.format.num_channels;
  // Besides rejecting bad input, this keeps the unsigned subtraction below, and the matching one
  // in AddFrames, from wrapping around.
  if (color_channels < ppf.info.num_color_channels) {
    fprintf(stderr, "Frame %zu has %zu colour channels, %u expected.\n", frame_index,
            color_channels, ppf.info.num_color_channels);
    return false;
  }
  const size_t interleaved = color_channels - ppf.info.num_color_channels;
  // For RGBA pixels with alpha and depth declared, 4 - 3 = 1 channel is interleaved and 2 - 1 = 1
  // separate image is needed. If more is interleaved than declared, the answer is 0 instead of a
  // wrapped huge number.
  const size_t needed = declared > interleaved ? declared - interleaved : 0;
  if (frame.extra_channels.size() < needed) {
    fprintf(stderr, "Frame %zu has %zu extra-channel images, %zu expected.\n", frame_index,
            frame.extra_channels.size(), needed);
    return false;
  }
  return true;
}

bool AddFrames(JxlEncoder* encoder, JxlEncoderFrameSettings* settings,
               const JXLCompressParams& params, const PackedPixelFile& ppf,
               size_t* option_cursor) {
  const size_t num_alpha_channels = ppf.info.alpha_bits != 0 ? 1 : 0;
  for (size_t j = 0; j < ppf.frames.size(); ++j) {
    const PackedFrame& frame = ppf.frames[j];
    if (!FrameLayoutFits(ppf, frame, j)) return false;
    // The first extra-channel index not already covered by the colour buffer: 0 for plain RGB, 1
    // for RGBA.
    const size_t first = frame.color.format.num_channels - ppf.info.num_color_channels;
    if (!SetupFrame(encoder, settings, frame.frame_info, params, ppf, j, num_alpha_channels,
                    first, option_cursor)) {
      return false;
    }
    if (JXL_ENC_SUCCESS != JxlEncoderAddImageFrame(settings, &frame.color.format,
                                                   frame.color.pixels(), frame.color.pixels_size)) {
      return Fail("JxlEncoderAddImageFrame() failed.\n");
    }
    // The library attaches these buffers to the frame added last, so they follow
    // JxlEncoderAddImageFrame. With RGBA colour, first is 1 and the images go to indices 1, 2 and
    // so on.
    for (size_t k = 0; k < frame.extra_channels.size(); ++k) {
      const PackedImage& image = frame.extra_channels[k];
      if (JXL_ENC_SUCCESS !=
          JxlEncoderSetExtraChannelBuffer(settings, &image.format, image.pixels(),
                                          image.ysize * image.stride, first + k)) {
        return Fail("JxlEncoderSetExtraChannelBuffer() failed.\n");
      }
    }
  }
  // Frame numbers start again at 0 here, but the option cursor carries on from where the loop
  // above left it.
  for (size_t u = 0; u < ppf.chunked_frames.size(); ++u) {
    const ChunkedPackedFrame& frame = ppf.chunked_frames[u];
    // Guards the unsigned subtraction that follows, as FrameLayoutFits does for whole frames.
    if (frame.format.num_channels < ppf.info.num_color_channels) {
      return Fail("JxlEncoderAddChunkedFrame() failed.\n");
    }
    const size_t first = frame.format.num_channels - ppf.info.num_color_channels;
    if (!SetupFrame(encoder, settings, frame.frame_info, params, ppf, u, num_alpha_channels, first,
                    option_cursor)) {
      return false;
    }
    // The library wants to know at the time of the call whether another frame follows, so the last
    // one is found from the index.
    const bool is_last = u + 1 == ppf.chunked_frames.size();
    if (JXL_ENC_SUCCESS !=
        JxlEncoderAddChunkedFrame(settings, is_last ? JXL_TRUE : JXL_FALSE,
                                  frame.get_input_source())) {
      return Fail("JxlEncoderAddChunkedFrame() failed.\n");
    }
  }
  return true;
}

}  // namespace

// is_float selects both the union member to read and the matching library call, so the two cannot
// disagree.
JxlEncoderStatus SetOption(const JXLOption& option, JxlEncoderFrameSettings* settings) {
  return option.is_float
             ? JxlEncoderFrameSettingsSetFloatOption(settings, option.id, option.value.f)
             : JxlEncoderFrameSettingsSetOption(settings, option.id, option.value.i);
}

// Applies options from the cursor on and stops at the first one meant for a later frame. With
// frame indices 0, 0, 2, frame 0 takes two options, frame 1 none and frame 2 the third. An entry
// behind one with a higher index waits for it, hence the ordered list.
bool SetFrameOptions(const std::vector<JXLOption>& options, size_t frame_index,
                     size_t* option_cursor, JxlEncoderFrameSettings* settings) {
  while (*option_cursor < options.size() && options[*option_cursor].frame_index <= frame_index) {
    const JXLOption& option = options[*option_cursor];
    if (JXL_ENC_SUCCESS != SetOption(option, settings)) {
      fprintf(stderr, "Setting option id %d failed.\n", static_cast<int>(option.id));
      return false;
    }
    // Advanced only after success, so on failure the cursor still points at the rejected option.
    ++*option_cursor;
  }
  return true;
}

// Prepares the shared settings for one frame and has to be called just before that frame is added.
// For frame 0 the cursor has normally already passed its options, so they are not applied twice.
bool SetupFrame(JxlEncoder* encoder, JxlEncoderFrameSettings* settings,
                const JxlFrameHeader& frame_header, const JXLCompressParams& params,
                const PackedPixelFile& ppf, size_t frame_index, size_t num_alpha_channels,
                size_t first_extra_channel_index, size_t* option_cursor) {
  if (JXL_ENC_SUCCESS != JxlEncoderSetFrameHeader(settings, &frame_header)) {
    return Fail("JxlEncoderSetFrameHeader() failed.\n");
  }
  if (!SetFrameOptions(params.options, frame_index, option_cursor, settings)) return false;
  // Without library support for the setting the request is dropped silently. This is not a
  // template, so kSettingStripAlpha must still be declared in that case.
  if constexpr (kEncoderHasSettings40To42) {
    if (params.strip_alpha != -1 &&
        JXL_ENC_SUCCESS !=
            JxlEncoderFrameSettingsSetOption(settings, kSettingStripAlpha, params.strip_alpha)) {
      return Fail("Setting strip_alpha failed.\n");
    }
  }
  // Names come from ppf.frames only. The bounds test matters for chunked frames, whose index can
  // lie beyond that list.
  if (frame_index < ppf.frames.size() && !ppf.frames[frame_index].name.empty() &&
      JXL_ENC_SUCCESS != JxlEncoderSetFrameName(settings, ppf.frames[frame_index].name.c_str())) {
    return Fail("JxlEncoderSetFrameName() failed.\n");
  }
  if (num_alpha_channels != 0) {
    JxlExtraChannelInfo alpha;
    // Fills every field with the library's defaults for alpha, so only depth and premultiplication
    // need to be set from the image.
    JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &alpha);
    alpha.bits_per_sample = ppf.info.alpha_bits;
    alpha.exponent_bits_per_sample = ppf.info.alpha_exponent_bits;
    alpha.alpha_premultiplied = ppf.info.alpha_premultiplied;
    // -1 keeps the image's own flag. Other values than 0 and 1 are rejected before they reach the
    // library's boolean field.
    if (params.premultiply != -1) {
      if (params.premultiply != 0 && params.premultiply != 1) {
        return Fail("premultiply must be one of: -1, 0, 1.\n");
      }
      alpha.alpha_premultiplied = params.premultiply;
    }
    if (JXL_ENC_SUCCESS != JxlEncoderSetExtraChannelInfo(encoder, 0, &alpha)) {
      return Fail("JxlEncoderSetExtraChannelInfo() failed.\n");
    }
    // Alpha blends the same way as the frame's colour, except that clamping is switched off.
    JxlBlendInfo blend = frame_header.layer_info.blend_info;
    blend.clamp = JXL_FALSE;
    JxlEncoderSetExtraChannelBlendInfo(settings, 0, &blend);
  }
  // Bounded by both the declared count and the descriptions present, as the two may differ.
  // Indices are shifted past the interleaved channels: with RGBA, entry 0 describes channel 1 and
  // leaves the alpha set above alone.
  for (size_t i = 0; i < ppf.info.num_extra_channels && i < ppf.extra_channels_info.size(); ++i) {
    const auto& entry = ppf.extra_channels_info[i];
    if (JXL_ENC_SUCCESS !=
        JxlEncoderSetExtraChannelInfo(encoder, first_extra_channel_index + i, &entry.ec_info)) {
      return Fail("JxlEncoderSetExtraChannelInfo() failed.\n");
    }
    if (!entry.name.empty() &&
        JXL_ENC_SUCCESS != JxlEncoderSetExtraChannelName(encoder, first_extra_channel_index + i,
                                                         entry.name.data(), entry.name.size())) {
      return Fail("JxlEncoderSetExtraChannelName() failed.\n");
    }
  }
  return true;
}

// Replaces whatever the vector held. The buffer starts at 4096 bytes and doubles while the encoder
// asks for room, which keeps the number of copies low for large images.
bool ReadCompressedOutput(JxlEncoder* encoder, std::vector<uint8_t>* compressed) {
  compressed->clear();
  compressed->resize(4096);
  uint8_t* next_out = compressed->data();
  size_t avail_out = compressed->size();
  JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next_out, &avail_out);
  while (status == JXL_ENC_NEED_MORE_OUTPUT) {
    // The storage moves when it grows: keep the offset, not the pointer.
    const size_t offset = next_out - compressed->data();
    compressed->resize(compressed->size() * 2);
    next_out = compressed->data() + offset;
    // The encoder may stop before the buffer is full, so the free space is recomputed: after 4090
    // of 4096 bytes, the size becomes 8192 and 4102 bytes are available.
    avail_out = compressed->size() - offset;
    status = JxlEncoderProcessOutput(encoder, &next_out, &avail_out);
  }
  // Cuts off the unused tail before the status is checked, so after a failure the vector holds
  // just the partial output.
  compressed->resize(next_out - compressed->data());
  if (status != JXL_ENC_SUCCESS) return Fail("JxlEncoderProcessOutput failed.\n");
  return true;
}

// Non-null jpeg_bytes selects transcoding; ppf then contributes nothing but the presence of
// metadata to the container choice. When an output processor is set, compressed may be null and is
// left untouched.
bool EncodeImageJXL(const JXLCompressParams& params, const PackedPixelFile& ppf,
                    const std::vector<uint8_t>* jpeg_bytes, std::vector<uint8_t>* compressed) {
  const bool has_output_processor = params.HasOutputProcessor();
  if (!has_output_processor && compressed == nullptr) {
    return Fail("EncodeImageJXL() needs an output buffer or an output processor.\n");
  }
  // The smart pointer destroys the encoder on each early return, and the frame settings created
  // below belong to the encoder and go with it.
  JxlEncoderPtr encoder_holder = JxlEncoderMake(params.memory_manager);
  JxlEncoder* encoder = encoder_holder.get();
  if (encoder == nullptr) return Fail("JxlEncoderCreate failed\n");
  if (params.allow_expert_options) JxlEncoderAllowExpertOptions(encoder);
  // Without runner state no runner is installed, and the library then works on the calling thread.
  if (params.runner_opaque != nullptr &&
      JXL_ENC_SUCCESS != JxlEncoderSetParallelRunner(encoder, params.runner, params.runner_opaque)) {
    return Fail("JxlEncoderSetParallelRunner failed\n");
  }
  if (has_output_processor &&
      JXL_ENC_SUCCESS != JxlEncoderSetOutputProcessor(encoder, params.output_processor)) {
    return Fail("JxlEncoderSetOutputProcessor failed\n");
  }
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
  if (settings == nullptr) return Fail("JxlEncoderFrameSettingsCreate failed\n");
  size_t option_cursor = 0;
  // Done here rather than left to SetupFrame because the JPEG path never calls that function.
  // Options for later frames therefore do not affect a transcoded JPEG.
  if (!SetFrameOptions(params.options, 0, &option_cursor, settings)) return false;
  if (JXL_ENC_SUCCESS != JxlEncoderSetFrameDistance(settings, params.distance)) {
    return Fail("Setting frame distance failed.\n");
  }
  if (params.debug_image != nullptr) {
    JxlEncoderSetDebugImageCallback(settings, params.debug_image, params.debug_image_opaque);
  }
  if (params.stats != nullptr) JxlEncoderCollectStats(settings, params.stats);

  const bool use_boxes = HasMetadata(ppf.metadata);
  bool use_container = false;
  // Metadata or an explicit request forces the container. Otherwise only a JPEG with
  // reconstruction data needs it, since that data is stored in a box; remaining cases give a bare
  // codestream.
  if (use_boxes || params.use_container) {
    use_container = true;
  } else if (jpeg_bytes != nullptr) {
    use_container = params.jpeg_store_metadata;
  }
  if (!SetContainer(encoder, use_container)) return false;

  if (jpeg_bytes != nullptr) {
    if (!AddJpegFrame(encoder, settings, params, *jpeg_bytes)) return false;
  } else {
    if (!SetImageDescription(encoder, settings, params, ppf)) return false;
    if (use_boxes && !AddMetadataBoxes(encoder, ppf.metadata, params.compress_boxes)) return false;
    if (!AddFrames(encoder, settings, params, ppf, &option_cursor)) return false;
  }
  // Without this the encoder would expect more frames and could not finish the stream.
  JxlEncoderCloseInput(encoder);
  // With a processor installed the bytes go out through its callbacks, so the remaining input is
  // flushed and JxlEncoderProcessOutput is not used.
  if (has_output_processor) {
    if (JXL_ENC_SUCCESS != JxlEncoderFlushInput(encoder)) {
      return Fail("JxlEncoderAddChunkedFrame() failed.\n");
    }
    return true;
  }
  return ReadCompressedOutput(encoder, compressed);
}

}  // namespace extras
}  // namespace jxl
