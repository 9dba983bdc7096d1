/*
 * Allocates, copies and shrinks interleaved pixel buffers and the frames and files built on them.
 * CalcStride turns a pixel format into a row size, which Create checks and hands to the allocating
 * constructor. PackedFrame forwards Copy and ShrinkTo to its colour image and extra channels, and
 * PackedPixelFile forwards ShrinkTo to its frames. Shrinking only lowers the recorded dimensions,
 * so stride and pixels_size keep describing the original allocation until Copy builds a compact
 * one.
 */
#include "jxl/extras/packed_image.h"

#include <cstring>
#include <utility>

#include "common/checked_size.h"

namespace jxl {
namespace extras {

size_t PackedImage::BitsPerChannel(JxlDataType data_type) {
  switch (data_type) {
    case JXL_TYPE_FLOAT:
      return 32;
    case JXL_TYPE_UINT8:
      return 8;
    case JXL_TYPE_UINT16:
    case JXL_TYPE_FLOAT16:
      return 16;
    default:
      return 0;
  }
}

// Create does not call this, so a type without bits still gives an image there. The accepted types
// must match the nonzero cases of BitsPerChannel.
Status PackedImage::ValidateDataType(JxlDataType data_type) {
  switch (data_type) {
    case JXL_TYPE_FLOAT:
    case JXL_TYPE_UINT8:
    case JXL_TYPE_UINT16:
    case JXL_TYPE_FLOAT16:
      return OkStatus();
    default:
      return JXL_FAILURE("invalid data type");
  }
}

StatusOr<size_t> PackedImage::CalcStride(const JxlPixelFormat& format, size_t xsize) {
  const size_t bits = BitsPerChannel(format.data_type);
  const size_t channel_bits = bits * format.num_channels;  // bits <= 32, channels < 2^32
  // bits is 0, 8, 16 or 32, so fewer than 8 channel bits means no channels or a type without bits.
  if (xsize == 0 || channel_bits < 8) return size_t{0};
  const std::optional<size_t> stride = lumra::CheckedMul(xsize, channel_bits / 8);
  if (!stride) return JXL_FAILURE("stride overflow");
  size_t result = *stride;
  // Testing align first also keeps the remainder from dividing by zero. Three RGB byte pixels at
  // align 4 take 9 bytes, remainder 1, so 3 are added to make 12.
  if (format.align > 1 && result % format.align != 0) {
    const std::optional<size_t> raised = lumra::CheckedAdd(result, format.align - result % format.align);
    if (!raised) return JXL_FAILURE("stride overflow");
    result = *raised;
  }
  return result;
}

namespace {

size_t ProductOrZero(size_t a, size_t b) { return lumra::CheckedMul(a, b).value_or(0); }

// At least one byte, so every image owns a buffer; null when it does not fit.
void* AllocatePixels(size_t ysize, size_t stride) {
  const std::optional<size_t> size = lumra::CheckedMul(ysize, stride);
  if (!size) return nullptr;
  // malloc(0) may return null, which callers would take for running out of memory.
  return std::malloc(*size == 0 ? 1 : *size);
}

}  // namespace

// Members initialise in declaration order, so bytes_per_channel must stay declared before
// pixel_stride, which reads it.
PackedImage::PackedImage(size_t xsize, size_t ysize, const JxlPixelFormat& format, size_t stride)
    : xsize(xsize),
      ysize(ysize),
      stride(stride),
      format(format),
      pixels_size(ProductOrZero(ysize, stride)),
      bytes_per_channel(BitsPerChannel(format.data_type) / 8),
      pixel_stride(format.num_channels * bytes_per_channel),
      swap_endianness(format.endianness == JXL_BIG_ENDIAN),
      pixels_(AllocatePixels(ysize, stride)) {}

StatusOr<PackedImage> PackedImage::Create(size_t xsize, size_t ysize, const JxlPixelFormat& format) {
  StatusOr<size_t> stride = CalcStride(format, xsize);
  if (!stride.ok()) return stride.status();
  // The constructor leaves a null buffer for an overflow as well as for a failed allocation;
  // checking here first keeps the two errors apart.
  if (!lumra::CheckedMul(ysize, stride.value_())) return JXL_FAILURE("image size overflow");
  PackedImage image(xsize, ysize, format, stride.value_());
  if (image.pixels() == nullptr) return JXL_FAILURE("out of memory");
  return image;
}

StatusOr<PackedImage> PackedImage::Copy() const {
  StatusOr<size_t> new_stride = CalcStride(format, xsize);
  if (!new_stride.ok()) return new_stride.status();
  const size_t out_stride = new_stride.value_();
  if (!lumra::CheckedMul(ysize, out_stride)) return JXL_FAILURE("image size overflow");
  PackedImage copy(xsize, ysize, format, out_stride);
  if (copy.pixels() == nullptr) return JXL_FAILURE("out of memory");
  // The constructor derives these from the format; keep the source's values as they are.
  copy.bytes_per_channel = bytes_per_channel;
  copy.pixel_stride = pixel_stride;
  copy.swap_endianness = swap_endianness;
  void* buffer = copy.pixels();
  // With equal strides one block copy is enough. The copy's pixels_size covers only the current
  // ysize, so rows cut off by ShrinkTo are left out.
  if (out_stride == stride) {
    if (copy.pixels_size != 0) std::memcpy(buffer, pixels(), copy.pixels_size);
  } else {
    const uint8_t* in = static_cast<const uint8_t*>(pixels());
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (size_t y = 0; y < ysize; ++y) {
      // Rows are read at the old stride and written at the new one: after 4x4 RGB bytes shrink to
      // 2x2, 6 bytes each come from offsets 0 and 12.
      std::memcpy(out + y * out_stride, in + y * stride, out_stride);
    }
  }
  return copy;
}

Status PackedImage::ShrinkTo(size_t new_xsize, size_t new_ysize) {
  if (new_xsize > xsize || new_ysize > ysize) return JXL_FAILURE("cannot grow an image");
  xsize = new_xsize;
  ysize = new_ysize;
  return OkStatus();
}

StatusOr<PackedFrame> PackedFrame::Create(size_t xsize, size_t ysize, const JxlPixelFormat& format) {
  StatusOr<PackedImage> image = PackedImage::Create(xsize, ysize, format);
  if (!image.ok()) return image.status();
  return PackedFrame(std::move(image).value_());
}

StatusOr<PackedFrame> PackedFrame::Copy() const {
  // PackedFrame has no default constructor, so a frame is created first and its colour image is
  // replaced below by the real copy.
  StatusOr<PackedFrame> created = Create(color.xsize, color.ysize, color.format);
  if (!created.ok()) return created.status();
  PackedFrame copy = std::move(created).value_();
  copy.frame_info = frame_info;
  copy.name = name;
  StatusOr<PackedImage> color_copy = color.Copy();
  if (!color_copy.ok()) return color_copy.status();
  copy.color = std::move(color_copy).value_();
  for (const PackedImage& ec : extra_channels) {
    StatusOr<PackedImage> ec_copy = ec.Copy();
    if (!ec_copy.ok()) return ec_copy.status();
    copy.extra_channels.push_back(std::move(ec_copy).value_());
  }
  return copy;
}

Status PackedFrame::ShrinkTo(size_t new_xsize, size_t new_ysize) {
  if (color.xsize < new_xsize || color.ysize < new_ysize) return JXL_FAILURE("frame too small");
  JXL_RETURN_IF_ERROR(color.ShrinkTo(new_xsize, new_ysize));
  for (PackedImage& ec : extra_channels) {
    JXL_RETURN_IF_ERROR(ec.ShrinkTo(new_xsize, new_ysize));
  }
  // Reached only once every image has accepted the size, so a refusal leaves frame_info unchanged.
  frame_info.layer_info.xsize = static_cast<uint32_t>(new_xsize);
  frame_info.layer_info.ysize = static_cast<uint32_t>(new_ysize);
  return OkStatus();
}

ChunkedPackedFrame::ChunkedPackedFrame(size_t xsize, size_t ysize,
                                       std::function<JxlChunkedFrameInputSource()> get_input_source)
    : xsize(xsize), ysize(ysize), get_input_source(std::move(get_input_source)) {
  // The parameter of the same name has been moved from, so this-> is needed to reach the member
  // that now holds the callable.
  const JxlChunkedFrameInputSource source = this->get_input_source();
  source.get_color_channels_pixel_format(source.opaque, &format);
}

PackedPixelFile::PackedPixelFile() { JxlEncoderInitBasicInfo(&info); }

Status PackedPixelFile::Validate() const {
  for (const PackedFrame& frame : frames) {
    if (frame.extra_channels.size() != extra_channels_info.size()) {
      return JXL_FAILURE("extra channel count mismatch");
    }
  }
  return OkStatus();
}

Status PackedPixelFile::ShrinkTo(size_t new_xsize, size_t new_ysize) {
  for (PackedFrame& frame : frames) {
    JXL_RETURN_IF_ERROR(frame.ShrinkTo(new_xsize, new_ysize));
  }
  // Set last, so the basic info keeps its old size when a frame refuses the new one.
  info.xsize = static_cast<uint32_t>(new_xsize);
  info.ysize = static_cast<uint32_t>(new_ysize);
  return OkStatus();
}

}  // namespace extras
}  // namespace jxl
