/*
 * Passes a reader's output through libjxl, losslessly into a codestream and back to composited
 * 16-bit canvases. Encoding fixes the image-wide properties first, then adds each frame with its
 * header and extra channels, and finally drains the output into a growing buffer. Decoding is a
 * loop that reacts to the decoder's events and fills one result as they arrive. Both directions
 * give nullopt when a checked libjxl call fails, so no partial result reaches a test.
 */
#include "jxl/extras/dec/tests/jxl_roundtrip.h"

#include <jxl/decode_cxx.h>
#include <jxl/encode_cxx.h>

#include <algorithm>

namespace jxl {
namespace extras {
namespace test {
namespace {

// Must run before the frame's pixels are added, because the encoder takes the header and blending
// from the settings at that moment. The same settings object serves all frames, so each call
// replaces the previous frame's values.
bool SetupFrame(JxlEncoder* encoder, JxlEncoderFrameSettings* settings,
                const JxlFrameHeader& header, const PackedPixelFile& ppf, size_t first_extra) {
  if (JxlEncoderSetFrameHeader(settings, &header) != JXL_ENC_SUCCESS) return false;
  if (ppf.info.alpha_bits != 0) {
    JxlExtraChannelInfo alpha;
    JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &alpha);
    alpha.bits_per_sample = ppf.info.alpha_bits;
    alpha.exponent_bits_per_sample = ppf.info.alpha_exponent_bits;
    if (JxlEncoderSetExtraChannelInfo(encoder, 0, &alpha) != JXL_ENC_SUCCESS) return false;
    // Alpha blends the way the frame's colour does, apart from clamping, which is turned off.
    JxlBlendInfo blend = header.layer_info.blend_info;
    blend.clamp = JXL_FALSE;
    JxlEncoderSetExtraChannelBlendInfo(settings, 0, &blend);
  }
  // Further channels are numbered from first_extra, after any alpha interleaved with the colour.
  // Stopping at the shorter of the two counts lets num_extra_channels include an alpha channel
  // that has no entry in extra_channels_info.
  for (size_t i = 0; i < ppf.info.num_extra_channels && i < ppf.extra_channels_info.size(); ++i) {
    if (JxlEncoderSetExtraChannelInfo(encoder, first_extra + i,
                                      &ppf.extra_channels_info[i].ec_info) != JXL_ENC_SUCCESS) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeLossless(const PackedPixelFile& ppf) {
  JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
  JxlBasicInfo info = ppf.info;
  // libjxl counts alpha among the extra channels, so a file with alpha bits needs at least one. A
  // count of 0 becomes 1, while 2 stays 2, as alpha is not added on top.
  info.num_extra_channels = std::max<uint32_t>(info.num_extra_channels, info.alpha_bits ? 1 : 0);
  // Lossless coding needs the original profile kept instead of a conversion to XYB, so this must
  // be set before lossless mode is requested below.
  info.uses_original_profile = JXL_TRUE;
  if (JxlEncoderSetBasicInfo(encoder.get(), &info) != JXL_ENC_SUCCESS) return std::nullopt;
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
  // The input bit depth tells the encoder how to read the sample values in the buffers, which may
  // use fewer bits than their data type holds.
  if (JxlEncoderSetFrameBitDepth(settings, &ppf.input_bitdepth) != JXL_ENC_SUCCESS ||
      JxlEncoderSetFrameLossless(settings, JXL_TRUE) != JXL_ENC_SUCCESS ||
      JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 1) !=
          JXL_ENC_SUCCESS) {
    return std::nullopt;
  }
  // Just one colour description is given, the one the reader marked as primary, and only after the
  // basic info, which libjxl requires first.
  const JxlEncoderStatus color_status =
      ppf.primary_color_representation == ColorRepresentation::kIccIsPrimary
          ? JxlEncoderSetICCProfile(encoder.get(), ppf.icc.data(), ppf.icc.size())
          : JxlEncoderSetColorEncoding(encoder.get(), &ppf.color_encoding);
  if (color_status != JXL_ENC_SUCCESS) return std::nullopt;

  for (const PackedFrame& frame : ppf.frames) {
    // Counts the channels interleaved after the colour: RGBA gives 4 - 3 = 1 and plain RGB gives
    // 0. Separate extra channels are numbered from there.
    const size_t first = frame.color.format.num_channels - ppf.info.num_color_channels;
    if (!SetupFrame(encoder.get(), settings, frame.frame_info, ppf, first) ||
        JxlEncoderAddImageFrame(settings, &frame.color.format, frame.color.pixels(),
                                frame.color.pixels_size) != JXL_ENC_SUCCESS) {
      return std::nullopt;
    }
    // Separate channel buffers belong to the frame just added, so they can be attached only after
    // JxlEncoderAddImageFrame.
    for (size_t k = 0; k < frame.extra_channels.size(); ++k) {
      const PackedImage& image = frame.extra_channels[k];
      if (JxlEncoderSetExtraChannelBuffer(settings, &image.format, image.pixels(),
                                          image.ysize * image.stride, first + k) !=
          JXL_ENC_SUCCESS) {
        return std::nullopt;
      }
    }
  }
  // Chunked frames deliver their pixels through an input source, so no channel buffers are
  // attached here. The flag marks the last one: with two frames it is false for u = 0 and true for
  // u = 1.
  for (size_t u = 0; u < ppf.chunked_frames.size(); ++u) {
    const ChunkedPackedFrame& frame = ppf.chunked_frames[u];
    const size_t first = frame.format.num_channels - ppf.info.num_color_channels;
    if (!SetupFrame(encoder.get(), settings, frame.frame_info, ppf, first) ||
        JxlEncoderAddChunkedFrame(settings, u + 1 == ppf.chunked_frames.size(),
                                  frame.get_input_source()) != JXL_ENC_SUCCESS) {
      return std::nullopt;
    }
  }
  // Frames added from whole buffers carry no last-frame flag, so without this call the encoder
  // would not know the stream is complete.
  JxlEncoderCloseInput(encoder.get());

  std::vector<uint8_t> compressed(4096);
  uint8_t* next = compressed.data();
  size_t avail = compressed.size();
  JxlEncoderStatus status;
  while ((status = JxlEncoderProcessOutput(encoder.get(), &next, &avail)) ==
         JXL_ENC_NEED_MORE_OUTPUT) {
    // Resizing can move the storage, so the write position is kept as an offset and the pointer
    // rebuilt. Once all of the first 4096 bytes are used, the buffer grows to 8192 with 4096 free.
    const size_t offset = next - compressed.data();
    compressed.resize(compressed.size() * 2);
    next = compressed.data() + offset;
    avail = compressed.size() - offset;
  }
  if (status != JXL_ENC_SUCCESS) return std::nullopt;
  // Drops the unused tail, leaving only the bytes the encoder wrote.
  compressed.resize(next - compressed.data());
  return compressed;
}

// libjxl coalesces frames by default, so layers arrive already blended at full canvas size and
// every output buffer can have the same dimensions.
std::optional<DecodedAnimation> DecodeCoalesced(const std::vector<uint8_t>& jxl) {
  JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
  if (JxlDecoderSubscribeEvents(decoder.get(),
                                JXL_DEC_BASIC_INFO | JXL_DEC_FRAME | JXL_DEC_FULL_IMAGE) !=
      JXL_DEC_SUCCESS) {
    return std::nullopt;
  }
  JxlDecoderSetInput(decoder.get(), jxl.data(), jxl.size());
  // The whole file is supplied at once, so a request for more input means it is incomplete and
  // ends in the failure branch below.
  JxlDecoderCloseInput(decoder.get());
  DecodedAnimation result;
  JxlPixelFormat format{};
  // Keeps samples in the image's own range instead of stretching them to 16 bits, so 8-bit white
  // reads as 255 and not 65535.
  const JxlBitDepth codestream_depth{JXL_BIT_DEPTH_FROM_CODESTREAM, 0, 0};
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
    if (status == JXL_DEC_SUCCESS) return result;
    if (status == JXL_DEC_BASIC_INFO) {
      JxlBasicInfo info;
      if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) return std::nullopt;
      result.xsize = info.xsize;
      result.ysize = info.ysize;
      result.num_channels = info.num_color_channels + (info.alpha_bits ? 1 : 0);
      result.bits_per_sample = info.bits_per_sample;
      // Set from the basic info, which the decoder reports before any frame, so the format is
      // ready when a buffer is requested. Channels outside colour and alpha are not included.
      format = JxlPixelFormat{result.num_channels, JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
    } else if (status == JXL_DEC_FRAME) {
      JxlFrameHeader header;
      if (JxlDecoderGetFrameHeader(decoder.get(), &header) != JXL_DEC_SUCCESS) return std::nullopt;
      result.durations.push_back(header.duration);
    } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      // Sized in samples, then passed on in bytes: 19 x 11 RGB takes 627 samples, or 1254 bytes.
      // Widening xsize first keeps the product from wrapping at 32 bits.
      result.frames.emplace_back(size_t{result.xsize} * result.ysize * result.num_channels);
      std::vector<uint16_t>& frame = result.frames.back();
      if (JxlDecoderSetImageOutBuffer(decoder.get(), &format, frame.data(),
                                      frame.size() * sizeof(uint16_t)) != JXL_DEC_SUCCESS ||
          JxlDecoderSetImageOutBitDepth(decoder.get(), &codestream_depth) != JXL_DEC_SUCCESS) {
        return std::nullopt;
      }
    } else if (status == JXL_DEC_FULL_IMAGE) {
      // Nothing to copy, because the decoder has written straight into the last vector in
      // result.frames.
      continue;
    } else {
      return std::nullopt;
    }
  }
}

}  // namespace test
}  // namespace extras
}  // namespace jxl
