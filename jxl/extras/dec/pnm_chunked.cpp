// Streaming PNM input: the encoder reads rows straight out of a read-only file mapping.
#include <jxl/encode.h>

#include <algorithm>
#include <memory>

#include "common/checked_size.h"
#include "jxl/base/method_callback.h"
#include "jxl/extras/dec/pnm.h"
#include "jxl/extras/dec/pnm_header.h"

namespace jxl {
namespace extras {
namespace {

// Headers of streamed files must lie within this many leading bytes.
constexpr uint64_t kMaxHeaderBytes = 10240;

size_t BytesPerPixel(const HeaderPNM& header) {
  return ((header.bits_per_sample + 7) / 8) * (header.is_gray ? 1 : 3);
}

// The state behind the chunk callbacks. It only reads the immutable mapping, so the encoder may
// call it from several threads at once.
class PNMChunkedInputFrame {
 public:
  PNMChunkedInputFrame(const JxlPixelFormat& format, const uint8_t* pixels, size_t xsize,
                       size_t bytes_per_pixel)
      : format_(format), pixels_(pixels), xsize_(xsize), bytes_per_pixel_(bytes_per_pixel) {}

  void GetColorChannelsPixelFormat(JxlPixelFormat* pixel_format) { *pixel_format = format_; }

  // Rows of the whole image are contiguous in the file, so the rectangle's size is not needed.
  const void* GetColorChannelDataAt(size_t xpos, size_t ypos, size_t /*xsize*/,
                                    size_t /*ysize*/, size_t* row_offset) {
    *row_offset = bytes_per_pixel_ * xsize_;
    return pixels_ + bytes_per_pixel_ * (xpos + ypos * xsize_);
  }

  void GetExtraChannelPixelFormat(size_t /*ec_index*/, JxlPixelFormat* pixel_format) {
    *pixel_format = JxlPixelFormat{};
  }

  const void* GetExtraChannelDataAt(size_t /*ec_index*/, size_t /*xpos*/, size_t /*ypos*/,
                                    size_t /*xsize*/, size_t /*ysize*/, size_t* row_offset) {
    *row_offset = 0;
    return nullptr;
  }

  // The data stay mapped until the decoder goes away.
  void ReleaseCurrentData(const void* /*buffer*/) {}

  JxlChunkedFrameInputSource Source() {
    return JxlChunkedFrameInputSource{
        this,
        METHOD_TO_C_CALLBACK(&PNMChunkedInputFrame::GetColorChannelsPixelFormat),
        METHOD_TO_C_CALLBACK(&PNMChunkedInputFrame::GetColorChannelDataAt),
        METHOD_TO_C_CALLBACK(&PNMChunkedInputFrame::GetExtraChannelPixelFormat),
        METHOD_TO_C_CALLBACK(&PNMChunkedInputFrame::GetExtraChannelDataAt),
        METHOD_TO_C_CALLBACK(&PNMChunkedInputFrame::ReleaseCurrentData),
    };
  }

 private:
  JxlPixelFormat format_;
  const uint8_t* pixels_;  // first pixel byte inside the mapping
  size_t xsize_;
  size_t bytes_per_pixel_;
};

}  // namespace

StatusOr<ChunkedPNMDecoder> ChunkedPNMDecoder::Init(const char* path,
                                                    const SizeConstraints* constraints) {
  JXL_ASSIGN_OR_RETURN(MemoryMappedFile mapped, MemoryMappedFile::Init(path));
  if (mapped.size() <= 1 || mapped.data()[0] != 'P') return JXL_FAILURE("PNM: bad magic");

  ChunkedPNMDecoder decoder;
  const Span<const uint8_t> header_bytes(mapped.data(),
                                         std::min<uint64_t>(mapped.size(), kMaxHeaderBytes));
  size_t data_start = 0;
  JXL_RETURN_IF_ERROR(ParsePNMHeader(header_bytes, &decoder.header, &data_start));
  const HeaderPNM& header = decoder.header;
  if (header.floating_point || header.has_alpha || !header.ec_types.empty() ||
      header.bits_per_sample == 0 || header.bits_per_sample > 16) {
    return JXL_FAILURE("PNM: only integer grey or RGB samples can be streamed");
  }
  if (!VerifyDimensions(constraints, header.xsize, header.ysize)) {
    return JXL_FAILURE("PNM: image size outside the limits");
  }
  const std::optional<size_t> data_size =
      lumra::CheckedMul(header.ysize, header.xsize, BytesPerPixel(header));
  if (!data_size || !lumra::RangeFits(data_start, *data_size, mapped.size())) {
    return JXL_FAILURE("PNM: pixel data too short");
  }
  if (!PNMSamplesFitBitDepth(Span<const uint8_t>(mapped.data() + data_start, *data_size),
                             header.bits_per_sample)) {
    return JXL_FAILURE("PNM: sample above maxval");
  }
  decoder.data_start = data_start;
  decoder.mapped = std::move(mapped);
  return decoder;
}

Status ChunkedPNMDecoder::InitializePPF(const ColorHints& color_hints, PackedPixelFile* ppf) {
  JXL_RETURN_IF_ERROR(ApplyColorHints(color_hints, /*color_already_set=*/false, header.is_gray,
                                      ppf));
  ppf->info.xsize = header.xsize;
  ppf->info.ysize = header.ysize;
  ppf->info.bits_per_sample = header.bits_per_sample;
  ppf->info.exponent_bits_per_sample = 0;
  ppf->info.orientation = JXL_ORIENT_IDENTITY;
  ppf->info.num_color_channels = header.is_gray ? 1 : 3;
  ppf->info.num_extra_channels = 0;
  ppf->info.alpha_bits = 0;
  ppf->info.alpha_exponent_bits = 0;
  // As for whole-file input: a 10-bit file holds 0..1023 in 16-bit samples, so the encoder must
  // take the file's depth as the sample range.
  ppf->input_bitdepth.type = JXL_BIT_DEPTH_FROM_CODESTREAM;

  const JxlPixelFormat format{
      header.is_gray ? 1u : 3u,
      header.bits_per_sample > 8 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8,
      header.big_endian ? JXL_BIG_ENDIAN : JXL_LITTLE_ENDIAN,
      /*align=*/0,
  };
  // Shared so the callbacks' state keeps its address when the frame or its callable moves.
  auto frame = std::make_shared<PNMChunkedInputFrame>(format, mapped.data() + data_start,
                                                      header.xsize, BytesPerPixel(header));
  ppf->chunked_frames.emplace_back(header.xsize, header.ysize,
                                   [frame]() { return frame->Source(); });
  return true;
}

}  // namespace extras
}  // namespace jxl
