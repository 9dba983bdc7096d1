// The in-memory image every JPEG XL converter passes around: interleaved sample buffers described
// by libjxl's public pixel format, beside libjxl's records for image, frame and channel properties.
// Everything here is move-only and owns its buffers (allocated with malloc, released with free).
#pragma once

#include <jxl/codestream_header.h>
#include <jxl/color_encoding.h>
#include <jxl/encode.h>
#include <jxl/types.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jxl/base/status.h"

namespace jxl {
namespace extras {

static_assert(std::endian::native == std::endian::little,
              "big-endian samples are the only ones that need swapping");

// One interleaved pixel buffer.
class PackedImage {
 public:
  // A buffer of ysize * stride bytes (at least one byte). A format without samples (zero width,
  // zero channels, a data type without bits) gives an image with stride 0 rather than a failure.
  static StatusOr<PackedImage> Create(size_t xsize, size_t ysize, const JxlPixelFormat& format);

  // A deep copy with a freshly computed (compact) stride.
  StatusOr<PackedImage> Copy() const;

  // Success for FLOAT, UINT8, UINT16 and FLOAT16.
  static Status ValidateDataType(JxlDataType data_type);
  // 32, 0, 8, 16, 0, 16 for data types 0 to 5; 0 above.
  static size_t BitsPerChannel(JxlDataType data_type);
  // Bytes per row: 0 for formats without samples, else rounded up to format.align when above 1.
  static StatusOr<size_t> CalcStride(const JxlPixelFormat& format, size_t xsize);

  // Narrows the visible area; stride and buffer stay as they are.
  Status ShrinkTo(size_t new_xsize, size_t new_ysize);

  void* pixels() const { return pixels_.get(); }

  // Allocates ysize * stride bytes (at least one, not initialised); pixels() is null when that
  // fails. Create is the checked way in.
  PackedImage(size_t xsize, size_t ysize, const JxlPixelFormat& format, size_t stride);
  PackedImage(PackedImage&&) noexcept = default;
  PackedImage& operator=(PackedImage&&) noexcept = default;
  PackedImage(const PackedImage&) = delete;
  PackedImage& operator=(const PackedImage&) = delete;
  ~PackedImage() = default;

  size_t xsize = 0;
  size_t ysize = 0;
  size_t stride = 0;  // bytes from the start of one row to the start of the next
  JxlPixelFormat format = {};
  size_t pixels_size = 0;        // ysize * stride at creation
  size_t bytes_per_channel = 0;  // 0 for a data type without bits
  size_t pixel_stride = 0;       // num_channels * bytes_per_channel
  bool swap_endianness = false;  // samples are stored big endian

 private:
  struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<void, FreeDeleter> pixels_;
};

// One frame: its header, name, colour image (alpha interleaved last when the file has alpha) and
// one single-channel image per extra channel of the file.
class PackedFrame {
 public:
  explicit PackedFrame(PackedImage&& image) : color(std::move(image)) {}

  static StatusOr<PackedFrame> Create(size_t xsize, size_t ysize, const JxlPixelFormat& format);
  StatusOr<PackedFrame> Copy() const;
  Status ShrinkTo(size_t new_xsize, size_t new_ysize);

  PackedFrame(PackedFrame&&) noexcept = default;
  PackedFrame& operator=(PackedFrame&&) noexcept = default;
  PackedFrame(const PackedFrame&) = delete;
  PackedFrame& operator=(const PackedFrame&) = delete;
  ~PackedFrame() = default;

  JxlFrameHeader frame_info = {};
  std::string name;
  PackedImage color;
  std::vector<PackedImage> extra_channels;
};

// A frame whose pixels stay with a streaming source and are handed out on request.
class ChunkedPackedFrame {
 public:
  // Calls get_input_source once to learn the colour pixel format; must not be empty.
  ChunkedPackedFrame(size_t xsize, size_t ysize,
                     std::function<JxlChunkedFrameInputSource()> get_input_source);

  ChunkedPackedFrame(ChunkedPackedFrame&&) noexcept = default;
  ChunkedPackedFrame& operator=(ChunkedPackedFrame&&) noexcept = default;
  ChunkedPackedFrame(const ChunkedPackedFrame&) = delete;
  ChunkedPackedFrame& operator=(const ChunkedPackedFrame&) = delete;

  JxlFrameHeader frame_info = {};
  std::string name;
  size_t xsize = 0;
  size_t ysize = 0;
  JxlPixelFormat format = {};
  std::function<JxlChunkedFrameInputSource()> get_input_source;
};

// Metadata blobs carried beside the pixels.
struct PackedMetadata {
  std::vector<uint8_t> exif;   // starts at the TIFF header
  std::vector<uint8_t> iptc;
  std::vector<uint8_t> jhgm;   // gain-map bundle
  std::vector<uint8_t> jumbf;
  std::vector<uint8_t> xmp;
};

// Which colour description of a file is authoritative.
enum class ColorRepresentation {
  kColorEncodingIsPrimary = 0,
  kIccIsPrimary = 1,
};

// One extra channel of the file.
struct ExtraChannelEntry {
  JxlExtraChannelInfo ec_info = {};
  size_t index = 0;  // index of the channel in the JPEG XL codestream
  std::string name;
};

// A whole image file: properties, colour, frames and metadata.
class PackedPixelFile {
 public:
  PackedPixelFile();

  PackedPixelFile(PackedPixelFile&&) noexcept = default;
  PackedPixelFile& operator=(PackedPixelFile&&) noexcept = default;
  PackedPixelFile(const PackedPixelFile&) = delete;
  PackedPixelFile& operator=(const PackedPixelFile&) = delete;
  ~PackedPixelFile() = default;

  // Every frame has one extra-channel image per extra_channels_info entry.
  Status Validate() const;
  // Shrinks every frame, then sets the basic-info size; preview and chunked frames stay.
  Status ShrinkTo(size_t new_xsize, size_t new_ysize);

  JxlBasicInfo info = {};
  std::vector<ExtraChannelEntry> extra_channels_info;
  ColorRepresentation primary_color_representation = ColorRepresentation::kColorEncodingIsPrimary;
  JxlColorEncoding color_encoding = {};
  std::vector<uint8_t> icc;       // the profile that describes the samples
  std::vector<uint8_t> orig_icc;  // the codestream's original colour space (JPEG XL input only)
  JxlBitDepth input_bitdepth = {JXL_BIT_DEPTH_FROM_PIXEL_FORMAT, 0, 0};
  std::unique_ptr<PackedFrame> preview_frame;
  std::vector<PackedFrame> frames;
  std::vector<ChunkedPackedFrame> chunked_frames;
  PackedMetadata metadata;
};

}  // namespace extras
}  // namespace jxl
