/*
 * Decodes a JPEG XL file held in memory into frames, colour data and metadata, or rebuilds a JPEG
 * file when the caller supplies jpeg_bytes. DecodeImageJXL checks the signature and runs a
 * JxlFileDecoder, whose SetUp fixes options and events before Run loops over
 * JxlDecoderProcessInput and hands each status to a step. The steps share ppf_ and format_: basic
 * info chooses the pixel format, the frame step appends a frame in it, and the buffer step points
 * the decoder at that frame's pixels. Successful endings go through Finish, which closes the
 * boxes, trims Exif and releases the decoder's buffers.
 */
#include "jxl/extras/dec/jxl.h"

#include <jxl/cms.h>
#include <jxl/decode.h>
#include <jxl/decode_cxx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/checked_size.h"
#include "jxl/extras/box_collector.h"
#include "jxl/extras/color_description.h"
#include "jxl/extras/exif.h"
#include "jxl/extras/select_format.h"

namespace jxl {
namespace extras {
namespace {

// The max_passes value that means no limit. Any other value makes SetUp and ProgressionStep count
// passes and ignore max_downsampling.
constexpr uint32_t kAllPasses = 0xFFFFFFFFu;

// Returns false so that a bool step can report and leave in one statement.
bool Fail(const char* message) {
  std::fputs(message, stderr);
  return false;
}

// Copies one run of decoded pixels into the newest frame. The decoder may call this from several
// runner threads at once; each call writes only its own run, so no lock is needed.
void CopyPixelRun(void* opaque, size_t x, size_t y, size_t num_pixels, const void* pixels) {
  // The opaque pointer is the ppf_ that ImageBufferStep registers. The vector of frames must not
  // change while runs arrive, since back() has to stay the frame being decoded.
  PackedImage& color = static_cast<PackedPixelFile*>(opaque)->frames.back().color;
  uint8_t* row = static_cast<uint8_t*>(color.pixels()) + y * color.stride;
  // Both strides are in bytes: with a 4-byte pixel, a run of 5 pixels at x = 10 lands 40 bytes
  // into the row and copies 20 bytes.
  std::memcpy(row + x * color.pixel_stride, pixels, num_pixels * color.pixel_stride);
}

// Bits and exponent bits that a pixel format's data type stands for; false for other types.
bool DepthOfDataType(JxlDataType type, uint32_t* bits, uint32_t* exponent_bits) {
  switch (type) {
    case JXL_TYPE_FLOAT:
      *bits = 32, *exponent_bits = 8;
      return true;
    case JXL_TYPE_UINT8:
      *bits = 8, *exponent_bits = 0;
      return true;
    case JXL_TYPE_UINT16:
      *bits = 16, *exponent_bits = 0;
      return true;
    case JXL_TYPE_FLOAT16:
      *bits = 16, *exponent_bits = 5;
      return true;
    default:
      return false;
  }
}

// Records in (bits, exponent_bits) the depth the output samples have.
void RecordOutputDepth(const JxlBitDepth& output, JxlDataType type, uint32_t* bits,
                       uint32_t* exponent_bits) {
  // Any other depth type matches neither branch, so the values read from the basic info stand. The
  // result of DepthOfDataType is ignored for the same reason: an unlisted data type leaves both
  // outputs as they were.
  if (output.type == JXL_BIT_DEPTH_FROM_PIXEL_FORMAT) {
    DepthOfDataType(type, bits, exponent_bits);
  } else if (output.type == JXL_BIT_DEPTH_CUSTOM) {
    *bits = output.bits_per_sample;
    *exponent_bits = output.exponent_bits_per_sample;
  }
}

// The Exif box payload starts with a 4-byte big-endian offset to the TIFF header; keep only what
// follows it when it is a TIFF header.
void RepairExif(std::vector<uint8_t>* exif, bool reset_orientation) {
  const size_t size = exif->size();
  // This check comes before the subtraction below, where size - 16 would wrap around for a shorter
  // blob. Each early return leaves the blob unchanged, prefix included, and the decode still
  // succeeds.
  if (size < 16) {
    std::fprintf(stderr, "Warning: invalid Exif length: %llu\n",
                 static_cast<unsigned long long>(size));
    return;
  }
  const uint8_t* b = exif->data();
  const uint32_t offset = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  // Leaves at least 12 bytes after the 4-byte prefix and the offset. With 26 bytes the largest
  // accepted offset is 10, so start is 14 and 12 bytes remain.
  if (offset > size - 16) {
    std::fprintf(stderr, "Warning: invalid Exif offset: %u\n", offset);
    return;
  }
  const size_t start = 4 + size_t{offset};
  const uint8_t* tiff = b + start;
  // Accepts both TIFF byte orders: "MM" with a big-endian 42 or "II" with a little-endian 42.
  const bool is_tiff = size - start >= 12 &&
                       ((tiff[0] == 'M' && tiff[1] == 'M' && tiff[2] == 0 && tiff[3] == 0x2A) ||
                        (tiff[0] == 'I' && tiff[1] == 'I' && tiff[2] == 0x2A && tiff[3] == 0));
  if (!is_tiff) {
    std::fprintf(stderr, "Warning: invalid TIFF header in Exif\n");
    return;
  }
  // Drops the prefix together with the bytes that the offset skips: for an offset of 6, the first
  // 10 bytes go and the blob then starts at the TIFF header.
  exif->erase(exif->begin(), exif->begin() + start);
  if (reset_orientation) ResetExifOrientation(*exif);
}

// One DecodeImageJXL call: the decoder and the state of its event loop.
class JxlFileDecoder {
 public:
  // Stores pointers and a reference to params without copying, so the arguments must outlive the
  // object. The decoder is created here, but a failure to create it is reported only by Run.
  JxlFileDecoder(const uint8_t* bytes, size_t size, const JXLDecompressParams& params,
                 size_t* decoded_bytes, PackedPixelFile* ppf, std::vector<uint8_t>* jpeg_bytes,
                 const SizeConstraints* constraints)
      : bytes_(bytes),
        size_(size),
        params_(params),
        decoded_bytes_(decoded_bytes),
        ppf_(ppf),
        jpeg_bytes_(jpeg_bytes),
        constraints_(constraints),
        decoder_(JxlDecoderMake(params.memory_manager)),
        boxes_(decoder_.get(), &ppf->metadata) {}

  // Drives the decoder until a step fails or an ending is reached. A step that supplies a buffer
  // or reads a header must do so before the next JxlDecoderProcessInput call, which resumes where
  // the last one stopped.
  bool Run() {
    if (!decoder_) return Fail("Failed to create the JPEG XL decoder\n");
    // A reused ppf may still hold frames, and later steps take frames.back() as the current one.
    ppf_->frames.clear();
    if (!SetUp()) return false;
    while (true) {
      const JxlDecoderStatus status = JxlDecoderProcessInput(dec());
      switch (status) {
        case JXL_DEC_SUCCESS:
          return Finish();
        case JXL_DEC_ERROR:
          return Fail("Failed to decode image\n");
        // SetUp hands over the whole file at once, so a request for more input means that the
        // bytes have run out.
        case JXL_DEC_NEED_MORE_INPUT:
          return OnEndOfInput();
        case JXL_DEC_BASIC_INFO:
          if (!BasicInfoStep()) return false;
          break;
        case JXL_DEC_COLOR_ENCODING:
          if (!ColorStep()) return false;
          break;
        case JXL_DEC_FRAME:
          if (!FrameStep()) return false;
          break;
        case JXL_DEC_NEED_PREVIEW_OUT_BUFFER:
          if (!PreviewStep()) return false;
          break;
        case JXL_DEC_PREVIEW_IMAGE:
          break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
          if (jpeg_bytes_ != nullptr) return Finish();  // no reconstruction data
          if (!ImageBufferStep()) return false;
          break;
        case JXL_DEC_FULL_IMAGE:
          // Records that the needed image data is complete, so running out of input afterwards
          // counts as a normal end. JPEG mode does not subscribe to frame events and has no
          // is_last to consult, so its first full image is enough.
          if (jpeg_bytes_ != nullptr ||
              (!ppf_->frames.empty() && ppf_->frames.back().frame_info.is_last)) {
            codestream_done_ = true;
          }
          break;
        // The braces give the flag its own scope, so that later case labels do not jump past its
        // initialisation.
        case JXL_DEC_FRAME_PROGRESSION: {
          bool finished = false;
          if (!ProgressionStep(&finished)) return false;
          if (finished) return Finish();
          break;
        }
        case JXL_DEC_JPEG_RECONSTRUCTION:
          // The decoder needs somewhere to write before it goes on. The flag is what later lets
          // Finish treat the chunk's contents as a JPEG file.
          if (!OfferJpegChunk()) return false;
          have_reconstruction_ = true;
          break;
        case JXL_DEC_JPEG_NEED_MORE_OUTPUT:
          if (!GrowJpegChunk()) return false;
          break;
        case JXL_DEC_BOX:
          if (!boxes_.StartBox()) return false;
          break;
        case JXL_DEC_BOX_NEED_MORE_OUTPUT:
          if (!boxes_.Grow()) return false;
          break;
        default:
          std::fprintf(stderr, "Error: unexpected status: %d\n", static_cast<int>(status));
          return false;
      }
    }
  }

 private:
  JxlDecoder* dec() { return decoder_.get(); }
  // An empty list of accepted formats asks for headers and boxes only. No pixel format is then
  // chosen and no full-image event is subscribed.
  bool metadata_only() const { return params_.accepted_formats.empty(); }

  // Configures the decoder before any input is processed, because the runner, the event set and
  // the output options have to be in place when decoding starts. It also prepares the JPEG chunk
  // and the end-of-input rule that OnEndOfInput applies.
  bool SetUp() {
    if (params_.runner_opaque != nullptr &&
        JxlDecoderSetParallelRunner(dec(), params_.runner, params_.runner_opaque) !=
            JXL_DEC_SUCCESS) {
      return Fail("Failed to set the parallel runner\n");
    }
    // Parsed this early because BasicInfoStep needs the channel count of the requested space
    // before it selects a format.
    if (!params_.color_space.empty() && !UseColorSpace(params_.color_space)) return false;
    if (jpeg_bytes_ != nullptr) {
      // Room for one and a half times the input, so a reconstruction normally fits at once.
      const std::optional<size_t> triple = lumra::CheckedMul(size_, 3);
      // The multiplication and the addition are both checked for overflow. An input of 10000 bytes
      // gives 30000 / 2 + 1024 = 16024.
      const std::optional<size_t> chunk =
          triple ? lumra::CheckedAdd(*triple / 2, 1024) : std::nullopt;
      if (!chunk) return Fail("Input too large\n");
      jpeg_chunk_.assign(*chunk, 0);
      jpeg_bytes_->clear();
    }

    // Selects one of three modes. JPEG reconstruction takes precedence over a metadata-only
    // request, and its set has no colour, frame or box events, so ColorStep, FrameStep and the box
    // collector are not reached from it.
    int events;
    if (jpeg_bytes_ != nullptr) {
      events = JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE | JXL_DEC_JPEG_RECONSTRUCTION;
    } else if (metadata_only()) {
      events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FRAME | JXL_DEC_BOX;
    } else {
      events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_PREVIEW_IMAGE |
               JXL_DEC_FRAME | JXL_DEC_FULL_IMAGE | JXL_DEC_BOX;
    }
    // The pass limit wins when both limits are set, and ProgressionStep tests them in the same
    // order. Without either limit no progression event is requested, and frames are decoded in
    // full.
    if (params_.max_passes != kAllPasses) {
      if (JxlDecoderSetProgressiveDetail(dec(), kPasses) != JXL_DEC_SUCCESS) {
        return Fail("JxlDecoderSetProgressiveDetail failed\n");
      }
      events |= JXL_DEC_FRAME_PROGRESSION;
    } else if (params_.max_downsampling > 1) {
      if (JxlDecoderSetProgressiveDetail(dec(), kLastPasses) != JXL_DEC_SUCCESS) {
        return Fail("JxlDecoderSetProgressiveDetail failed\n");
      }
      events |= JXL_DEC_FRAME_PROGRESSION;
    }
    if (JxlDecoderSubscribeEvents(dec(), events) != JXL_DEC_SUCCESS) {
      return Fail("JxlDecoderSubscribeEvents failed\n");
    }

    // These options shape pixels and boxes, neither of which is produced when rebuilding a JPEG.
    if (jpeg_bytes_ == nullptr) {
      if (JxlDecoderSetRenderSpotcolors(dec(), params_.render_spotcolors) != JXL_DEC_SUCCESS) {
        return Fail("JxlDecoderSetRenderSpotColors failed\n");
      }
      if (JxlDecoderSetKeepOrientation(dec(), params_.keep_orientation) != JXL_DEC_SUCCESS) {
        return Fail("JxlDecoderSetKeepOrientation failed\n");
      }
      if (JxlDecoderSetUnpremultiplyAlpha(dec(), params_.unpremultiply_alpha) != JXL_DEC_SUCCESS) {
        return Fail("JxlDecoderSetUnpremultiplyAlpha failed\n");
      }
      if (JxlDecoderSetCoalescing(dec(), params_.coalescing) != JXL_DEC_SUCCESS) {
        return Fail("JxlDecoderSetCoalescing failed\n");
      }
      if (params_.display_nits > 0 &&
          JxlDecoderSetDesiredIntensityTarget(dec(), params_.display_nits) != JXL_DEC_SUCCESS) {
        return Fail("Decoder failed to set desired intensity target\n");
      }
      // Brotli-compressed boxes then arrive with their content already unpacked.
      if (JxlDecoderSetDecompressBoxes(dec(), JXL_TRUE) != JXL_DEC_SUCCESS) {
        return Fail("JxlDecoderSetDecompressBoxes failed\n");
      }
    }
    if (JxlDecoderSetInput(dec(), bytes_, size_) != JXL_DEC_SUCCESS) {
      return Fail("Decoder failed to set input\n");
    }
    // Running out of input after the headers is the normal end of a metadata-only decode.
    codestream_done_ = jpeg_bytes_ == nullptr && metadata_only();
    return true;
  }

  // Puts a textual colour description in force as the output colour space.
  bool UseColorSpace(const std::string& description) {
    if (!ParseDescription(description, &color_encoding_).ok()) {
      std::fprintf(stderr, "Failed to parse color space %s.\n", description.c_str());
      return false;
    }
    have_color_space_ = true;
    // Grey has one channel; every other colour space is taken to have three.
    color_space_channels_ = color_encoding_.color_space == JXL_COLOR_SPACE_GRAY ? 1 : 3;
    return true;
  }

  // Decides whether running out of bytes is an error. A completed codestream finishes normally,
  // partial input finishes only if the decoder can flush something, and otherwise the message
  // reports how far decoding got.
  bool OnEndOfInput() {
    if (codestream_done_) return Finish();
    if (params_.allow_partial_input) {
      // Flushing writes what has been decoded so far into the output buffer already set; it fails
      // when there is nothing to show yet.
      if (JxlDecoderFlushImage(dec()) == JXL_DEC_SUCCESS) return Finish();
      return Fail("Input file is truncated and there is no preview available yet.\n");
    }
    // Releasing the input returns the number of bytes not yet processed, so 1000 bytes with 200
    // left are reported as 800 processed.
    const size_t unprocessed = JxlDecoderReleaseInput(dec());
    std::fprintf(stderr,
                 "Input file is truncated (total bytes: %llu, processed bytes: %llu) and "
                 "--allow_partial_files is not present.\n",
                 static_cast<unsigned long long>(size_),
                 static_cast<unsigned long long>(size_ - unprocessed));
    return false;
  }

  bool ImageSizeAccepted() {
    if (!VerifyDimensions(constraints_, ppf_->info.xsize, ppf_->info.ysize)) {
      return Fail("Image too big\n");
    }
    return true;
  }

  // Reads the header, chooses format_ for all later buffers, and edits the info so that it
  // describes the output and not the file. Extra channels are listed here once; ImageBufferStep
  // later creates a plane for each entry in every frame.
  bool BasicInfoStep() {
    JxlBasicInfo& info = ppf_->info;
    if (JxlDecoderGetBasicInfo(dec(), &info) != JXL_DEC_SUCCESS) {
      return Fail("JxlDecoderGetBasicInfo failed\n");
    }
    // The size is tested before anything is allocated from it, and also in metadata-only mode.
    if (!ImageSizeAccepted()) return false;
    if (metadata_only()) return true;

    // Channel count and depth are adjusted first because SelectFormat works from this info.
    if (have_color_space_) info.num_color_channels = color_space_channels_;
    if (params_.output_bitdepth.type == JXL_BIT_DEPTH_CUSTOM) {
      info.bits_per_sample = params_.output_bitdepth.bits_per_sample;
    }
    if (!SelectFormat(params_.accepted_formats, info, &format_).ok()) {
      return Fail("SelectFormat failed\n");
    }
    // Two channels mean grey with alpha and four mean RGB with alpha, so one channel is taken off
    // to count colour.
    const bool alpha = format_.num_channels == 2 || format_.num_channels == 4;
    if (alpha) {
      // The count can only rise: a grey file with one channel, decoded to a four-channel format,
      // becomes max(1, 4 - 1) = 3.
      info.num_color_channels = std::max(info.num_color_channels, format_.num_channels - 1);
      if (params_.unpremultiply_alpha) info.alpha_premultiplied = JXL_FALSE;
    } else {
      info.num_color_channels = std::max(info.num_color_channels, format_.num_channels);
      // The chosen format has no room for alpha. An alpha channel in the file is still listed
      // below and gets a plane of its own.
      info.alpha_bits = 0;
    }

    bool alpha_skipped = false;
    for (uint32_t i = 0; i < info.num_extra_channels; ++i) {
      JxlExtraChannelInfo ec;
      if (JxlDecoderGetExtraChannelInfo(dec(), i, &ec) != JXL_DEC_SUCCESS) {
        return Fail("JxlDecoderGetExtraChannelInfo failed\n");
      }
      // The first alpha channel travels interleaved in the colour image.
      if (ec.type == JXL_CHANNEL_ALPHA && alpha && !alpha_skipped) {
        alpha_skipped = true;
        continue;
      }
      // A black channel means CMYK. The fallback space applies only if no colour space is in force
      // yet, and being set here it is ready for ColorStep.
      if (ec.type == JXL_CHANNEL_BLACK && !have_color_space_ &&
          !params_.cmyk_fallback_color_space.empty() &&
          !UseColorSpace(params_.cmyk_fallback_color_space)) {
        return false;
      }
      // The decoder writes a terminating NUL, so the buffer has one extra byte, which the resize
      // below removes.
      std::string name(ec.name_length + 1, '\0');
      if (JxlDecoderGetExtraChannelName(dec(), i, name.data(), name.size()) != JXL_DEC_SUCCESS) {
        return Fail("JxlDecoderGetExtraChannelName failed\n");
      }
      name.resize(ec.name_length);
      // The decoder's index is stored because skipping alpha shifts positions: with depth, alpha
      // and spot channels at 0, 1 and 2, the list holds indices 0 and 2.
      ppf_->extra_channels_info.push_back({ec, i, std::move(name)});
    }
    return true;
  }

  // Fetches one of the decoder's ICC profiles; an unavailable size counts as no profile.
  bool FetchIcc(JxlColorProfileTarget target, std::vector<uint8_t>* icc) {
    size_t icc_size = 0;
    if (JxlDecoderGetICCProfileSize(dec(), target, &icc_size) != JXL_DEC_SUCCESS) {
      std::fprintf(stderr, "JxlDecoderGetICCProfileSize failed\n");
      icc_size = 0;
    }
    // Success with no profile leaves the vector as it was.
    if (icc_size == 0) return true;
    icc->resize(icc_size);
    if (JxlDecoderGetColorAsICCProfile(dec(), target, icc->data(), icc_size) != JXL_DEC_SUCCESS) {
      return Fail("JxlDecoderGetColorAsICCProfile failed\n");
    }
    return true;
  }

  // Sets the output colour space, if one was asked for, and then reads back what the decoder will
  // deliver. The order matters: the data profile fetched afterwards has to describe the converted
  // pixels.
  bool ColorStep() {
    if (have_color_space_) {
      // The colour management system is installed before the output profile, since a conversion to
      // that profile may depend on it.
      if (JxlDecoderSetCms(dec(), *JxlGetDefaultCms()) != JXL_DEC_SUCCESS ||
          JxlDecoderSetOutputColorProfile(dec(), &color_encoding_, nullptr, 0) !=
              JXL_DEC_SUCCESS) {
        return Fail("Failed to set color space.\n");
      }
      ppf_->color_encoding = color_encoding_;
    }
    if (!FetchIcc(JXL_COLOR_PROFILE_TARGET_DATA, &ppf_->icc)) return false;
    ppf_->primary_color_representation = ColorRepresentation::kColorEncodingIsPrimary;
    if (JxlDecoderGetColorAsEncodedProfile(dec(), JXL_COLOR_PROFILE_TARGET_DATA,
                                           &ppf_->color_encoding) != JXL_DEC_SUCCESS) {
      // Only describable as an ICC profile.
      ppf_->color_encoding.color_space = JXL_COLOR_SPACE_UNKNOWN;
      ppf_->primary_color_representation = ColorRepresentation::kIccIsPrimary;
    }
    // The original profile describes the file's own colours and is kept apart from the one for the
    // delivered pixels.
    return FetchIcc(JXL_COLOR_PROFILE_TARGET_ORIGINAL, &ppf_->orig_icc);
  }

  // Checks a frame's size and the running pixel total before allocating, then appends the frame so
  // that the buffer and progression steps find it at frames.back().
  bool FrameStep() {
    if (!ImageSizeAccepted()) return false;
    JxlFrameHeader header;
    if (JxlDecoderGetFrameHeader(dec(), &header) != JXL_DEC_SUCCESS) {
      return Fail("JxlDecoderGetFrameHeader failed\n");
    }
    const JxlLayerInfo& layer = header.layer_info;
    // Without coalescing a layer can have a size different from the image, so it is checked on its
    // own.
    if (!VerifyDimensions(constraints_, layer.xsize, layer.ysize)) return Fail("Image too big\n");
    // Both areas are below 2^40 here, so the running total cannot wrap in practice; saturate.
    const uint64_t image_area = uint64_t{ppf_->info.xsize} * ppf_->info.ysize;
    const uint64_t layer_area = uint64_t{layer.xsize} * layer.ysize;
    // A small layer is charged as a full image. With a limit of 1000000 pixels, 600 x 500 frames
    // cost 300000 each: three pass at 900000 and the fourth fails at 1200000.
    const uint64_t area = std::max(image_area, layer_area);
    pixel_total_ = pixel_total_ > UINT64_MAX - area ? UINT64_MAX : pixel_total_ + area;
    if (constraints_ != nullptr && pixel_total_ > constraints_->max_pixels) return false;

    StatusOr<PackedFrame> created = PackedFrame::Create(layer.xsize, layer.ysize, format_);
    if (!created.ok()) {
      std::fprintf(stderr, "%s\n", "Failed to create image frame.");
      return false;
    }
    PackedFrame frame = std::move(created).value_();
    if (JxlDecoderGetFrameHeader(dec(), &frame.frame_info) != JXL_DEC_SUCCESS) {
      return Fail("JxlDecoderGetFrameHeader failed\n");
    }
    std::string name(frame.frame_info.name_length + 1, '\0');
    if (JxlDecoderGetFrameName(dec(), name.data(), name.size()) != JXL_DEC_SUCCESS) {
      return Fail("JxlDecoderGetFrameName failed\n");
    }
    name.resize(frame.frame_info.name_length);
    frame.name = std::move(name);
    ppf_->frames.push_back(std::move(frame));
    // Passes are counted per frame, so a new frame starts again from zero.
    progression_index_ = 0;
    return true;
  }

  bool PreviewStep() {
    size_t buffer_size = 0;
    if (JxlDecoderPreviewOutBufferSize(dec(), &format_, &buffer_size) != JXL_DEC_SUCCESS) {
      return Fail("JxlDecoderPreviewOutBufferSize failed\n");
    }
    StatusOr<PackedImage> image =
        PackedImage::Create(ppf_->info.preview.xsize, ppf_->info.preview.ysize, format_);
    if (!image.ok()) {
      std::fprintf(stderr, "%s\n", "Failed to create preview image.");
      return false;
    }
    ppf_->preview_frame = std::make_unique<PackedFrame>(std::move(image).value_());
    PackedImage& preview = ppf_->preview_frame->color;
    // The decoder writes as many bytes as it asks for, so its idea of the row layout must match
    // the image's exactly.
    if (buffer_size != preview.pixels_size) {
      std::fprintf(stderr, "Invalid out buffer size %llu %llu\n",
                   static_cast<unsigned long long>(buffer_size),
                   static_cast<unsigned long long>(preview.pixels_size));
      return false;
    }
    if (JxlDecoderSetPreviewOutBuffer(dec(), &format_, preview.pixels(), buffer_size) !=
        JXL_DEC_SUCCESS) {
      return Fail("JxlDecoderSetPreviewOutBuffer failed\n");
    }
    return true;
  }

  // Runs for every frame whose pixels are wanted, because output buffers apply to a single frame.
  // It attaches the colour output first, then one separate plane per listed extra channel.
  bool ImageBufferStep() {
    // The call to back() below requires at least one frame.
    if (ppf_->frames.empty()) return Fail("Failed to decode image\n");  // no frame header seen
    PackedFrame& frame = ppf_->frames.back();
    size_t buffer_size = 0;
    if (JxlDecoderImageOutBufferSize(dec(), &format_, &buffer_size) != JXL_DEC_SUCCESS) {
      return Fail("JxlDecoderImageOutBufferSize failed\n");
    }
    if (buffer_size != frame.color.pixels_size) {
      std::fprintf(stderr, "Invalid out buffer size %llu %llu\n",
                   static_cast<unsigned long long>(buffer_size),
                   static_cast<unsigned long long>(frame.color.pixels_size));
      return false;
    }
    if (params_.use_image_callback) {
      if (JxlDecoderSetImageOutCallback(dec(), &format_, CopyPixelRun, ppf_) != JXL_DEC_SUCCESS) {
        return Fail("JxlDecoderSetImageOutCallback failed\n");
      }
    } else if (JxlDecoderSetImageOutBuffer(dec(), &format_, frame.color.pixels(), buffer_size) !=
               JXL_DEC_SUCCESS) {
      return Fail("JxlDecoderSetImageOutBuffer failed\n");
    }
    if (JxlDecoderSetImageOutBitDepth(dec(), &params_.output_bitdepth) != JXL_DEC_SUCCESS) {
      return Fail("JxlDecoderSetImageOutBitDepth failed\n");
    }

    JxlBasicInfo& info = ppf_->info;
    // The info is shared by all frames. Writing it again for each one is harmless, as the format
    // and the requested depth stay the same during a decode.
    RecordOutputDepth(params_.output_bitdepth, format_.data_type, &info.bits_per_sample,
                      &info.exponent_bits_per_sample);
    if (format_.num_channels == 2 || format_.num_channels == 4) {
      // Alpha is interleaved with colour in these formats and so has the same sample type.
      info.alpha_bits = info.bits_per_sample;
      info.alpha_exponent_bits = info.exponent_bits_per_sample;
    }

    // Extra channels use the sample type of the colour image, but with one sample per pixel.
    JxlPixelFormat ec_format = format_;
    ec_format.num_channels = 1;
    for (ExtraChannelEntry& entry : ppf_->extra_channels_info) {
      StatusOr<PackedImage> created = PackedImage::Create(
          frame.frame_info.layer_info.xsize, frame.frame_info.layer_info.ysize, ec_format);
      if (!created.ok()) {
        std::fprintf(stderr, "%s\n", "Failed to create extra channel image.");
        return false;
      }
      frame.extra_channels.push_back(std::move(created).value_());
      PackedImage& image = frame.extra_channels.back();
      const uint32_t index = static_cast<uint32_t>(entry.index);
      size_t ec_size = 0;
      if (JxlDecoderExtraChannelBufferSize(dec(), &ec_format, &ec_size, index) !=
          JXL_DEC_SUCCESS) {
        return Fail("JxlDecoderExtraChannelBufferSize failed\n");
      }
      if (ec_size != image.pixels_size) {
        std::fprintf(stderr, "Invalid extra channel buffer size %llu %llu\n",
                     static_cast<unsigned long long>(ec_size),
                     static_cast<unsigned long long>(image.pixels_size));
        return false;
      }
      if (JxlDecoderSetExtraChannelBuffer(dec(), &ec_format, image.pixels(), ec_size, index) !=
          JXL_DEC_SUCCESS) {
        return Fail("JxlDecoderSetExtraChannelBuffer failed\n");
      }
      RecordOutputDepth(params_.output_bitdepth, ec_format.data_type,
                        &entry.ec_info.bits_per_sample, &entry.ec_info.exponent_bits_per_sample);
    }
    return true;
  }

  // Stops a frame early once the requested quality is reached. The last frame ends the whole
  // decode through finished; for earlier ones the rest is skipped and the loop moves on to the
  // next frame.
  bool ProgressionStep(bool* finished) {
    const size_t ratio = JxlDecoderGetIntendedDownsamplingRatio(dec());
    // With max_passes 2, indices 0 and 1 continue and index 2 stops. With max_downsampling 4, a
    // ratio of 8 continues and 4 stops.
    const bool final_pass = params_.max_passes != kAllPasses
                                ? progression_index_ >= params_.max_passes
                                : ratio <= params_.max_downsampling;
    if (final_pass) {
      // The flush must precede the skip or the finish, or the pixels decoded so far might never
      // reach the frame's buffer.
      if (JxlDecoderFlushImage(dec()) != JXL_DEC_SUCCESS) {
        return Fail("JxlDecoderFlushImage failed\n");
      }
      if (!ppf_->frames.empty() && ppf_->frames.back().frame_info.is_last) {
        *finished = true;
        return true;
      }
      if (JxlDecoderSkipCurrentFrame(dec()) != JXL_DEC_SUCCESS) {
        return Fail("JxlDecoderSkipCurrentFrame failed\n");
      }
    }
    ++progression_index_;
    return true;
  }

  bool OfferJpegChunk() {
    if (JxlDecoderSetJPEGBuffer(dec(), jpeg_chunk_.data(), jpeg_chunk_.size()) !=
        JXL_DEC_SUCCESS) {
      return Fail("Decoder failed to set JPEG Buffer\n");
    }
    return true;
  }

  // Moves the filled part of the chunk into jpeg_bytes_ and offers the chunk again from its start,
  // so the output grows in pieces and stays in order.
  bool GrowJpegChunk() {
    if (jpeg_bytes_ == nullptr) return Fail("internal: jpeg_bytes == nullptr\n");
    // The release returns the unused byte count: a 16024-byte chunk with 24 bytes left yields
    // 16000. It must also precede the resize, which can move the storage.
    const size_t used = jpeg_chunk_.size() - JxlDecoderReleaseJPEGBuffer(dec());
    jpeg_bytes_->insert(jpeg_bytes_->end(), jpeg_chunk_.begin(), jpeg_chunk_.begin() + used);
    // No progress means the chunk is too small for the next piece, so offering it unchanged could
    // loop forever; 16024 becomes 32048.
    if (used == 0) {
      const std::optional<size_t> doubled = lumra::CheckedMul(jpeg_chunk_.size(), 2);
      if (!doubled) return Fail("JPEG reconstruction too large\n");
      jpeg_chunk_.resize(*doubled, 0);
    }
    return OfferJpegChunk();
  }

  // Shared ending for complete, metadata-only, partial and early-stopped decodes. It can still
  // return false, when a JPEG was wanted and no reconstruction event arrived.
  bool Finish() {
    // Closed first so that the last box is complete before its Exif content is examined.
    boxes_.Close();
    if (!ppf_->metadata.exif.empty()) {
      // Unless the orientation is kept, the decoder has already turned the pixels, and a leftover
      // Exif orientation would make viewers turn them twice.
      RepairExif(&ppf_->metadata.exif, !params_.keep_orientation && jpeg_bytes_ == nullptr);
    }
    if (jpeg_bytes_ != nullptr) {
      if (!have_reconstruction_) return false;  // the caller decodes pixels instead
      const size_t used = jpeg_chunk_.size() - JxlDecoderReleaseJPEGBuffer(dec());
      // Appends the last, partly filled chunk; earlier ones were added by GrowJpegChunk.
      jpeg_bytes_->insert(jpeg_bytes_->end(), jpeg_chunk_.begin(), jpeg_chunk_.begin() + used);
    }
    // Written only on success, as the input size less the bytes the decoder did not use.
    if (decoded_bytes_ != nullptr) *decoded_bytes_ = size_ - JxlDecoderReleaseInput(dec());
    return true;
  }

  const uint8_t* bytes_;
  size_t size_;
  const JXLDecompressParams& params_;
  size_t* decoded_bytes_;
  PackedPixelFile* ppf_;
  std::vector<uint8_t>* jpeg_bytes_;
  const SizeConstraints* constraints_;
  // Must be declared before boxes_, because members are initialised in declaration order and
  // boxes_ takes the raw decoder pointer.
  JxlDecoderPtr decoder_;
  BoxCollector boxes_;

  JxlPixelFormat format_ = {};  // all zero until chosen (and on the metadata-only road)
  JxlColorEncoding color_encoding_ = {};
  bool have_color_space_ = false;
  uint32_t color_space_channels_ = 0;
  std::vector<uint8_t> jpeg_chunk_;
  bool have_reconstruction_ = false;
  uint32_t progression_index_ = 0;
  // Charged area of all frames so far, compared with max_pixels in FrameStep.
  uint64_t pixel_total_ = 0;
  bool codestream_done_ = false;
};

}  // namespace

bool DecodeImageJXL(const uint8_t* bytes, size_t bytes_size, const JXLDecompressParams& params,
                    size_t* decoded_bytes, PackedPixelFile* ppf, std::vector<uint8_t>* jpeg_bytes,
                    const SizeConstraints* constraints) {
  // Only a definite mismatch is turned away, without a message. Input too short to judge goes on
  // and is handled as running out of bytes.
  if (JxlSignatureCheck(bytes, bytes_size) == JXL_SIG_INVALID) return false;
  // Buffers sized by file content (boxes, profiles, the JPEG chunk) may not fit in memory.
  try {
    JxlFileDecoder decoder(bytes, bytes_size, params, decoded_bytes, ppf, jpeg_bytes, constraints);
    return decoder.Run();
  } catch (const std::bad_alloc&) {
    return Fail("Out of memory while decoding\n");
  } catch (const std::length_error&) {
    return Fail("Out of memory while decoding\n");
  }
}

}  // namespace extras
}  // namespace jxl
