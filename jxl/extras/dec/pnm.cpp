/*
 * Decodes a Netpbm-family file in memory into a single frame. ParsePNMHeader supplies the layout
 * and the offset of the first sample; the header then determines the image info, the pixel formats
 * and the exact number of data bytes required. Size and sample checks precede the frame
 * allocation, after which one of three copy loops is chosen: splitting out extra channels,
 * flipping float images, or copying rows straight through. Sample values are never rescaled.
 */
#include "jxl/extras/dec/pnm.h"

#include <cstring>

#include "common/checked_size.h"
#include "jxl/extras/dec/pnm_header.h"

namespace jxl {
namespace extras {
namespace {

// Colour and extra channels get the same sample type and differ only in channel count. Integer
// depths 9 and up use 16 bits, so a 10-bit file has two bytes per sample.
JxlPixelFormat PixelFormatFor(const HeaderPNM& header, uint32_t num_channels) {
  return JxlPixelFormat{
      num_channels,
      header.floating_point         ? JXL_TYPE_FLOAT
      : header.bits_per_sample > 8 ? JXL_TYPE_UINT16
                                    : JXL_TYPE_UINT8,
      header.big_endian ? JXL_BIG_ENDIAN : JXL_LITTLE_ENDIAN,
      /*align=*/0,
  };
}

// Splits interleaved colour(+alpha) and extra-channel samples into the frame's images.
void CopyInterleavedWithExtraChannels(const uint8_t* in, size_t num_pixels, size_t color_bytes,
                                      size_t sample_bytes, PackedFrame* frame) {
  // Alpha travels with the colour, so 8-bit RGBA plus one extra channel moves 4 bytes and then 1
  // for each pixel. Positions are computed from the pixel index alone, so the images must have no
  // padding between rows.
  uint8_t* color = static_cast<uint8_t*>(frame->color.pixels());
  for (size_t i = 0; i < num_pixels; ++i) {
    memcpy(color + i * color_bytes, in, color_bytes);
    in += color_bytes;
    for (PackedImage& extra : frame->extra_channels) {
      memcpy(static_cast<uint8_t*>(extra.pixels()) + i * sample_bytes, in, sample_bytes);
      in += sample_bytes;
    }
  }
}

}  // namespace

Status DecodeImagePNM(Span<const uint8_t> bytes, const ColorHints& color_hints,
                      PackedPixelFile* ppf, const SizeConstraints* constraints) {
  HeaderPNM header;
  size_t data_start = 0;
  JXL_RETURN_IF_ERROR(ParsePNMHeader(bytes, &header, &data_start));
  if (!VerifyDimensions(constraints, header.xsize, header.ysize)) {
    return JXL_FAILURE("PNM: image size outside the limits");
  }
  if (header.bits_per_sample == 0 || header.bits_per_sample > 32) {
    return JXL_FAILURE("PNM: bad bit depth");
  }
  // The format names no colour space, so the hints decide. From here on the output is being
  // changed, and a later failure can leave it partly filled.
  JXL_RETURN_IF_ERROR(ApplyColorHints(color_hints, /*color_already_set=*/false, header.is_gray,
                                      ppf));

  const uint32_t num_color_channels = header.is_gray ? 1 : 3;
  const uint32_t num_channels = num_color_channels + (header.has_alpha ? 1 : 0);
  ppf->info.xsize = header.xsize;
  ppf->info.ysize = header.ysize;
  ppf->info.bits_per_sample = header.bits_per_sample;
  // Float samples are 32-bit IEEE values, which have 8 exponent bits; 0 marks integer samples.
  ppf->info.exponent_bits_per_sample = header.floating_point ? 8 : 0;
  ppf->info.orientation = JXL_ORIENT_IDENTITY;
  ppf->info.num_color_channels = num_color_channels;
  ppf->info.alpha_bits = header.has_alpha ? header.bits_per_sample : 0;
  ppf->info.alpha_exponent_bits = 0;
  // Alpha counts as an extra channel here although it stays interleaved with the colour and gets
  // no entry in extra_channels_info. With alpha and one further channel the count is 2 and the
  // loop adds one entry.
  ppf->info.num_extra_channels = (header.has_alpha ? 1 : 0) + header.ec_types.size();
  for (JxlExtraChannelType type : header.ec_types) {
    ExtraChannelEntry entry;
    entry.ec_info.type = type;
    entry.ec_info.bits_per_sample = header.bits_per_sample;
    ppf->extra_channels_info.push_back(std::move(entry));
  }

  const JxlPixelFormat format = PixelFormatFor(header, num_channels);
  const JxlPixelFormat extra_format = PixelFormatFor(header, 1);
  const size_t sample_bytes = PackedImage::BitsPerChannel(format.data_type) / 8;
  // A 16-bit RGBA image with one extra channel has 5 samples of 2 bytes, 10 bytes per pixel.
  const size_t samples_per_pixel = num_channels + header.ec_types.size();
  const std::optional<size_t> data_size =
      lumra::CheckedMul(header.ysize, header.xsize, samples_per_pixel * sample_bytes);
  // An overflowing product and a file that ends early are treated alike. Bytes beyond the computed
  // size are ignored.
  if (!data_size || !lumra::RangeFits(data_start, *data_size, bytes.size())) {
    return JXL_FAILURE("PNM: pixel data too short");
  }
  const Span<const uint8_t> samples(bytes.data() + data_start, *data_size);
  // Integer storage can hold more than the declared depth allows, for instance 1024 in a 10-bit
  // file. Float samples have no such limit and skip the scan.
  if (!header.floating_point && !PNMSamplesFitBitDepth(samples, header.bits_per_sample)) {
    return JXL_FAILURE("PNM: sample above maxval");
  }

  ppf->frames.clear();
  JXL_ASSIGN_OR_RETURN(PackedFrame frame, PackedFrame::Create(header.xsize, header.ysize, format));
  // The images are added in the order of ec_types, which is the order the splitting loop reads the
  // samples in.
  for (size_t i = 0; i < header.ec_types.size(); ++i) {
    JXL_ASSIGN_OR_RETURN(PackedImage extra,
                         PackedImage::Create(header.xsize, header.ysize, extra_format));
    frame.extra_channels.push_back(std::move(extra));
  }

  // Input rows are packed, while the frame may use a different stride, so the plain and float
  // cases copy row by row. The product cannot overflow because it is no larger than the data size
  // checked above.
  const size_t row_bytes = header.xsize * num_channels * sample_bytes;
  uint8_t* out = static_cast<uint8_t*>(frame.color.pixels());
  // Tested first because extra channels occur only in PAM files, whose rows run from top to bottom
  // and need no flip.
  if (!header.ec_types.empty()) {
    CopyInterleavedWithExtraChannels(samples.data(), header.xsize * header.ysize,
                                     num_channels * sample_bytes, sample_bytes, &frame);
  } else if (header.floating_point) {
    // PFM stores the bottom row first.
    for (size_t y = 0; y < header.ysize; ++y) {
      // With three rows, input rows 0, 1 and 2 land in output rows 2, 1 and 0.
      memcpy(out + (header.ysize - 1 - y) * frame.color.stride, samples.data() + y * row_bytes,
             row_bytes);
    }
  } else {
    for (size_t y = 0; y < header.ysize; ++y) {
      memcpy(out + y * frame.color.stride, samples.data() + y * row_bytes, row_bytes);
    }
  }
  ppf->frames.push_back(std::move(frame));

  if (!header.floating_point) {
    // Samples keep the file's range (a 10-bit file holds 0..1023), so the encoder must read them
    // against the declared depth.
    ppf->input_bitdepth.type = JXL_BIT_DEPTH_FROM_CODESTREAM;
  }
  return true;
}

}  // namespace extras
}  // namespace jxl
