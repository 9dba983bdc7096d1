// PNG and APNG input: the chunk list is walked here; colour and animation chunks are interpreted
// here, image data and everything else go to one libpng progressive decoder per frame.
#include "jxl/extras/dec/apng.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "common/checked_size.h"
#include "jxl/extras/dec/apng_compose.h"
#include "jxl/extras/dec/png_color_chunks.h"
#include "jxl/extras/dec/png_frame_decoder.h"

namespace jxl {
namespace extras {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// 4 bytes of length, 4 of type, 13 of data and 4 of CRC.
constexpr size_t kIhdrChunkSize = 25;
constexpr uint32_t kMaxImageSide = 1000000;
// Keeps length + 12 from wrapping even where size_t has 32 bits.
constexpr uint32_t kMaxChunkLength = 1u << 30;
// Deflate cannot expand one compressed byte into more than about 1032 bytes, so image data that
// would need more than that ratio of the whole input cannot be in the file.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Each byte is widened to uint32_t before shifting, because a byte of 0x80 or more shifted left by
// 24 does not fit a signed int.
uint32_t LoadBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t LoadBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool IsChunkType(const uint8_t* type, const char* name) { return memcmp(type, name, 4) == 0; }

bool IsAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Which colour chunks have been applied; only "none" versus "some" matters to the colour hints.
enum class ColorSource { kNone, kGama, kChrm, kGamaChrm, kSrgb, kIccp, kCicp };

// What an fcTL says about the frame being fed. The defaults serve an image without one: offset 0,
// a delay of 1/10 second and, once ReadHeader has filled in the size, the whole canvas.
struct FrameControl {
  uint32_t delay_num = 1;
  uint32_t delay_den = 10;
  uint64_t x0 = 0, y0 = 0, width = 0, height = 0;
  uint8_t dispose_op = 0;
  uint8_t blend_op = 0;
};

// The row buffer comes from calloc, so it must go back through free and not delete.
struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

// Read checks the header, hands each chunk to HandleChunk and ends in Complete. Image data flows
// through decoder_ into row_buffer_; the next fcTL or IEND closes the frame, and FinishFrame
// copies the rows into a record. Complete then settles the colour and composes the records into
// the output frames. The input bytes must outlive the reader, which keeps pointers into them.
class ApngReader {
 public:
  ApngReader(Span<const uint8_t> bytes, const SizeConstraints* constraints, PackedPixelFile* ppf)
      : bytes_(bytes), constraints_(constraints), ppf_(ppf) {}

  Status Read(const ColorHints& color_hints);

 private:
  Status ReadHeader();
  Status HandleChunk(const uint8_t* chunk, uint32_t length, bool* done);
  Status HandleIdat(const uint8_t* chunk, uint32_t length);
  Status HandleFdat(const uint8_t* chunk, uint32_t length);
  Status HandleFctl(const uint8_t* data, uint32_t length);
  Status HandleColorChunk(const uint8_t* type, const uint8_t* chunk, uint32_t length);
  Status StartImageData();
  uint64_t SampleBytes(uint64_t width, uint64_t height) const;
  bool FrameDataFits(uint64_t sample_bytes) const;
  Status FinishFrame();
  Status Complete(const ColorHints& color_hints);

  Span<const uint8_t> bytes_;
  const SizeConstraints* constraints_;
  PackedPixelFile* ppf_;

  // The whole IHDR chunk, length and CRC included, as every frame's decoder is started from it.
  uint8_t ihdr_[kIhdrChunkSize];
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  PngFrameDecoder decoder_;
  std::vector<Span<const uint8_t>> header_chunks_;  // replayed to each frame's decoder
  // One canvas-sized buffer shared by all frames; a smaller frame uses only its top left corner.
  std::unique_ptr<uint8_t, FreeDeleter> row_buffer_;
  size_t bytes_per_pixel_ = 0;
  size_t row_bytes_ = 0;
  uint64_t file_bits_per_pixel_ = 0;  // of the file's own samples (palette index or channels)
  uint64_t frame_data_bytes_ = 0;     // the least the finished frames' samples take up
  JxlPixelFormat format_ = {};
  std::vector<ApngFrameRecord> records_;
  // The default image of an animation that no fcTL precedes: players of APNG never show it, so
  // it becomes a frame only when the animation has no frame of its own.
  std::optional<ApngFrameRecord> hidden_default_;
  // Describes the frame now being fed, so it may be replaced only after that frame is finished.
  FrameControl control_;

  bool image_data_started_ = false;
  // Set by IDAT and fdAT, cleared by FinishFrame; it catches a frame that got no data.
  bool frame_data_pending_ = false;
  bool default_image_hidden_ = false;
  // Becomes true with the first finished frame of either kind and stays so, after which IDAT is
  // refused.
  bool default_image_finished_ = false;
  bool have_actl_ = false;
  // Counts only up to the first image data. If it is still 0 then and an acTL was seen, the
  // default image is hidden.
  int fctl_before_data_ = 0;
  // Set even for chunks that a stronger one overrides, so that a duplicate is still refused.
  bool seen_cicp_ = false, seen_iccp_ = false, seen_srgb_ = false, seen_gama_ = false,
       seen_chrm_ = false;
  ColorSource color_source_ = ColorSource::kNone;
};

Status ApngReader::ReadHeader() {
  // Establishes that 33 bytes are present, which the fixed-offset reads below rely on.
  if (bytes_.size() < sizeof(kPngSignature) + kIhdrChunkSize ||
      memcmp(bytes_.data(), kPngSignature, sizeof(kPngSignature)) != 0) {
    return JXL_FAILURE("PNG: bad signature");
  }
  const uint8_t* ihdr = bytes_.data() + sizeof(kPngSignature);
  if (LoadBE32(ihdr) != 13 || !IsChunkType(ihdr + 4, "IHDR")) return JXL_FAILURE("PNG: no IHDR");
  width_ = LoadBE32(ihdr + 8);
  height_ = LoadBE32(ihdr + 12);
  // SampleBytes depends on this limit to stay within 64 bits.
  if (width_ > kMaxImageSide || height_ > kMaxImageSide) return JXL_FAILURE("PNG: too large");
  memcpy(ihdr_, ihdr, kIhdrChunkSize);
  control_.width = width_;
  control_.height = height_;
  return decoder_.Start(ihdr_, header_chunks_, width_, height_);
}

// The first image data: basic information, decode format and the row buffer.
Status ApngReader::StartImageData() {
  // Runs once, at the first IDAT. Any palette, tRNS and sBIT chunks ahead of it have been fed by
  // then, so libpng can report them.
  png_structp png = decoder_.png();
  png_infop info = decoder_.info();
  // The buffer is sized from the values read here, so libpng's own reading of the IHDR has to
  // agree with them.
  if (png_get_image_width(png, info) != width_ || png_get_image_height(png, info) != height_) {
    return JXL_FAILURE("PNG: IHDR not accepted");
  }
  if (constraints_ != nullptr ? !VerifyDimensions(constraints_, width_, height_)
                              : (width_ == 0 || height_ == 0)) {
    return JXL_FAILURE("PNG: image size outside the limits");
  }
  const int bit_depth = png_get_bit_depth(png, info);
  const int color_type = png_get_color_type(png, info);
  const bool palette = color_type == PNG_COLOR_TYPE_PALETTE;
  const bool color = (color_type & PNG_COLOR_MASK_COLOR) != 0;
  // A tRNS chunk counts as alpha even when the colour type has none, and gets a channel in the
  // format below.
  const bool alpha =
      (color_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  JxlBasicInfo& basic = ppf_->info;
  basic.xsize = width_;
  basic.ysize = height_;
  // Palette entries have 8 bits per channel whatever the depth of the index.
  basic.bits_per_sample = palette ? 8 : bit_depth;
  png_color_8p significant_bits = nullptr;
  const bool have_sbit = png_get_sBIT(png, info, &significant_bits) != 0 &&
                         significant_bits != nullptr;
  if (color) {
    basic.num_color_channels = 3;
    ppf_->color_encoding.color_space = JXL_COLOR_SPACE_RGB;
    // sBIT gives the number of meaningful bits per channel. Where channels differ the largest
    // wins, so that none loses precision: 5, 6, 5 gives 6.
    if (have_sbit) {
      const png_color_8& sbit = *significant_bits;
      basic.bits_per_sample = (sbit.red == sbit.green && sbit.red == sbit.blue)
                                  ? sbit.red
                                  : std::max({sbit.red, sbit.green, sbit.blue});
    }
  } else {
    basic.num_color_channels = 1;
    ppf_->color_encoding.color_space = JXL_COLOR_SPACE_GRAY;
    if (have_sbit) basic.bits_per_sample = significant_bits->gray;
  }
  basic.alpha_bits = alpha ? basic.bits_per_sample : 0;
  basic.num_extra_channels = alpha ? 1 : 0;

  format_ = JxlPixelFormat{basic.num_color_channels + (alpha ? 1u : 0u),
                           bit_depth <= 8 ? JXL_TYPE_UINT8 : JXL_TYPE_UINT16, JXL_BIG_ENDIAN,
                           /*align=*/0};
  bytes_per_pixel_ = format_.num_channels * (bit_depth <= 8 ? 1 : 2);
  row_bytes_ = size_t{width_} * bytes_per_pixel_;
  // A row is at most 10^6 pixels of 8 bytes and cannot overflow; the product with the height can
  // where size_t has 32 bits.
  const std::optional<size_t> buffer_size = lumra::CheckedMul(row_bytes_, height_);
  // The smallest the file's own samples can be: palette indices or samples at the file's depth.
  const int file_channels =
      palette ? 1 : ((color ? 3 : 1) + ((color_type & PNG_COLOR_MASK_ALPHA) != 0 ? 1 : 0));
  file_bits_per_pixel_ = uint64_t(file_channels) * bit_depth;
  if (!buffer_size || !FrameDataFits(SampleBytes(width_, height_))) {
    return JXL_FAILURE("PNG: image data cannot fit the file");
  }
  // Zeroed, so rows the data never reach are black rather than uninitialised memory.
  row_buffer_.reset(static_cast<uint8_t*>(std::calloc(std::max<size_t>(*buffer_size, 1), 1)));
  if (row_buffer_ == nullptr) return JXL_FAILURE("PNG: out of memory");
  std::vector<uint8_t*> rows(height_);
  // The buffer is allocated only once, so these row pointers stay valid while the reader lives.
  for (size_t y = 0; y < height_; ++y) rows[y] = row_buffer_.get() + y * row_bytes_;
  decoder_.SetRows(std::move(rows), row_bytes_);
  return true;
}

// The least room a frame's samples take up before compression, in the file's own format. Sides
// are at most 10^6 and pixels at most 64 bits, so this cannot wrap.
uint64_t ApngReader::SampleBytes(uint64_t width, uint64_t height) const {
  // Row padding and filter bytes are left out, which keeps this a lower bound. An image of 1000 x
  // 1000 with 1-bit palette indices counts as 125000 bytes.
  return width * height * file_bits_per_pixel_ / 8;
}

// Every frame's samples come out of its own compressed data, so the finished frames and one more
// cannot need more than the deflate ratio allows for the whole file. Without this sum, many frames
// with hardly any data would each allocate their full size from a few bytes.
bool ApngReader::FrameDataFits(uint64_t sample_bytes) const {
  // For a first frame of 125000 sample bytes the file must have at least 122 bytes, as 121 * 1032
  // is only 124872.
  return frame_data_bytes_ + sample_bytes <= kMaxDeflateRatio * bytes_.size();
}

// Turns the rows of the current frame into a record. It relies on control_ and decoder_ still
// belonging to that frame, so it has to run before either is set up for the next one.
Status ApngReader::FinishFrame() {
  // Reached by an fcTL directly after another frame's fcTL, and by an IEND without any image data.
  if (!frame_data_pending_) return JXL_FAILURE("APNG: frame without data");
  const uint64_t sample_bytes = SampleBytes(control_.width, control_.height);
  if (!FrameDataFits(sample_bytes)) return JXL_FAILURE("APNG: frames need more data than the file");
  frame_data_bytes_ += sample_bytes;
  JXL_RETURN_IF_ERROR(decoder_.FinishStream(&ppf_->metadata));
  // Nothing here clears the row buffer between frames, so a frame with too few rows would
  // otherwise take over pixels of the one before.
  if (decoder_.row_error() || decoder_.num_rows() < control_.height) {
    return JXL_FAILURE("PNG: bad rows");
  }
  JXL_ASSIGN_OR_RETURN(PackedImage image,
                       PackedImage::Create(control_.width, control_.height, format_));
  // Source rows lie a full canvas row apart, but only the frame's width is copied. In an 8-bit
  // RGBA canvas 100 pixels wide, a 10-pixel frame copies 40 bytes from rows 400 bytes apart.
  const size_t frame_row_bytes = control_.width * bytes_per_pixel_;
  for (size_t y = 0; y < control_.height; ++y) {
    memcpy(static_cast<uint8_t*>(image.pixels()) + y * image.stride,
           row_buffer_.get() + y * row_bytes_, frame_row_bytes);
  }
  ApngFrameRecord record{std::move(image)};
  record.delay_num = control_.delay_num;
  record.delay_den = control_.delay_den;
  record.x0 = control_.x0;
  record.y0 = control_.y0;
  record.width = control_.width;
  record.height = control_.height;
  record.dispose_op = control_.dispose_op;
  record.blend_op = control_.blend_op;
  // Only the first finished frame can be the hidden default image; later ones are always records.
  if (default_image_hidden_ && !default_image_finished_) {
    hidden_default_ = std::move(record);
  } else {
    records_.push_back(std::move(record));
  }
  default_image_finished_ = true;
  frame_data_pending_ = false;
  return true;
}

Status ApngReader::HandleIdat(const uint8_t* chunk, uint32_t length) {
  if (default_image_finished_) return JXL_FAILURE("APNG: IDAT after the first frame");
  if (!image_data_started_) {
    JXL_RETURN_IF_ERROR(StartImageData());
    image_data_started_ = true;
    // Decided once, at the first IDAT. The order acTL, IDAT, fcTL, fdAT hides the default image,
    // while acTL, fcTL, IDAT makes it the first frame.
    default_image_hidden_ = have_actl_ && fctl_before_data_ == 0;
  }
  JXL_RETURN_IF_ERROR(decoder_.Feed(Span<const uint8_t>(chunk, size_t{length} + 12)));
  frame_data_pending_ = true;
  return true;
}

// fdAT is IDAT with a sequence number in front: rewrite its header and skip the number.
Status ApngReader::HandleFdat(const uint8_t* chunk, uint32_t length) {
  // The length test keeps the subtraction below from wrapping, and started image data means that
  // the row buffer exists.
  if (!image_data_started_ || !have_actl_ || length < 4) return JXL_FAILURE("APNG: bad fdAT");
  uint8_t idat_header[8] = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
  const uint32_t data_length = length - 4;
  // Stores the new length big-endian, each assignment keeping the low 8 bits: 70000 becomes 0, 1,
  // 17, 112.
  idat_header[0] = data_length >> 24;
  idat_header[1] = data_length >> 16;
  idat_header[2] = data_length >> 8;
  idat_header[3] = data_length;
  JXL_RETURN_IF_ERROR(decoder_.Feed(Span<const uint8_t>(idat_header, sizeof(idat_header))));
  // The data after the sequence number, then the old (now mismatching) CRC.
  JXL_RETURN_IF_ERROR(decoder_.Feed(Span<const uint8_t>(chunk + 12, size_t{data_length} + 4)));
  frame_data_pending_ = true;
  return true;
}

// Before any image data this describes the default image. Afterwards it closes the frame being fed
// and starts a decoder for the next one.
Status ApngReader::HandleFctl(const uint8_t* data, uint32_t length) {
  // 4 bytes of sequence number, 16 of size and offset, 4 of delay and 2 of operations.
  if (length != 26) return JXL_FAILURE("APNG: bad fcTL length");
  if (!image_data_started_ && ++fctl_before_data_ > 1) {
    return JXL_FAILURE("APNG: second fcTL before image data");
  }
  // An fcTL ahead of the image data may also come before the acTL, so only later ones can be
  // judged here.
  if (image_data_started_ && !have_actl_) return JXL_FAILURE("APNG: fcTL without acTL");
  FrameControl control;
  control.width = LoadBE32(data + 4);
  control.height = LoadBE32(data + 8);
  control.x0 = LoadBE32(data + 12);
  control.y0 = LoadBE32(data + 16);
  control.delay_num = LoadBE16(data + 20);
  control.delay_den = LoadBE16(data + 22);
  control.dispose_op = data[24];
  control.blend_op = data[25];
  // 64-bit sums of 32-bit fields cannot wrap.
  if (control.dispose_op > 2 || control.blend_op > 1 || control.width == 0 ||
      control.height == 0 || control.x0 + control.width > width_ ||
      control.y0 + control.height > height_) {
    return JXL_FAILURE("APNG: bad fcTL");
  }
  if (!image_data_started_) {
    // The first decoder was started with the full canvas size in ReadHeader, so a smaller default
    // image would not match it.
    if (control.x0 != 0 || control.y0 != 0 || control.width != width_ ||
        control.height != height_) {
      return JXL_FAILURE("APNG: the default image must cover the canvas");
    }
  } else {
    // Finishing comes first because it reads the old control_ and the old decoder's state;
    // control_ is replaced last.
    JXL_RETURN_IF_ERROR(FinishFrame());
    JXL_RETURN_IF_ERROR(decoder_.Start(ihdr_, header_chunks_, static_cast<uint32_t>(control.width),
                                       static_cast<uint32_t>(control.height)));
  }
  control_ = control;
  return true;
}

// Ranks the colour chunks whatever their order in the file: cICP over iCCP, iCCP over sRGB, and
// sRGB over gAMA and cHRM. An overridden chunk is noted as seen but not applied.
Status ApngReader::HandleColorChunk(const uint8_t* type, const uint8_t* chunk, uint32_t length) {
  const uint8_t* data = chunk + 8;
  JxlColorEncoding* encoding = &ppf_->color_encoding;
  const bool superseded = seen_srgb_ || seen_iccp_ || seen_cicp_;
  if (IsChunkType(type, "cICP")) {
    if (seen_cicp_ || length != 4) return JXL_FAILURE("PNG: bad cICP");
    seen_cicp_ = true;
    JXL_RETURN_IF_ERROR(ApplyCicpChunk(data, encoding));
    // Drops the profile of an iCCP that came earlier, so that the cICP encoding decides.
    ppf_->icc.clear();
    ppf_->primary_color_representation = ColorRepresentation::kColorEncodingIsPrimary;
    color_source_ = ColorSource::kCicp;
  } else if (IsChunkType(type, "iCCP")) {
    if (seen_iccp_) return JXL_FAILURE("PNG: second iCCP");
    seen_iccp_ = true;
    if (seen_cicp_) return true;
    // libpng unpacks the compressed profile. It is copied out below because libpng owns the memory
    // it returns.
    JXL_RETURN_IF_ERROR(decoder_.Feed(Span<const uint8_t>(chunk, size_t{length} + 12)));
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profile_size = 0;
    if (png_get_iCCP(decoder_.png(), decoder_.info(), &name, &compression, &profile,
                     &profile_size) == 0 ||
        profile == nullptr || profile_size == 0) {
      return JXL_FAILURE("PNG: unusable iCCP");
    }
    ppf_->icc.assign(profile, profile + profile_size);
    ppf_->primary_color_representation = ColorRepresentation::kIccIsPrimary;
    color_source_ = ColorSource::kIccp;
  } else if (IsChunkType(type, "sRGB")) {
    if (seen_srgb_) return JXL_FAILURE("PNG: second sRGB");
    seen_srgb_ = true;
    if (seen_iccp_ || seen_cicp_) return true;
    if (length != 1) return JXL_FAILURE("PNG: bad sRGB");
    JXL_RETURN_IF_ERROR(ApplySrgbChunk(data[0], encoding));
    color_source_ = ColorSource::kSrgb;
  } else if (IsChunkType(type, "gAMA")) {
    if (seen_gama_) return JXL_FAILURE("PNG: second gAMA");
    seen_gama_ = true;
    if (superseded) return true;
    if (length != 4) return JXL_FAILURE("PNG: bad gAMA");
    ApplyGamaChunk(data, encoding);
    color_source_ = seen_chrm_ ? ColorSource::kGamaChrm : ColorSource::kGama;
  } else {  // cHRM
    if (seen_chrm_) return JXL_FAILURE("PNG: second cHRM");
    seen_chrm_ = true;
    if (superseded) return true;
    if (length != 32) return JXL_FAILURE("PNG: bad cHRM");
    // A cHRM that could not be applied does not count as a colour source, so without another one
    // the colour hints or the sRGB default still take effect.
    if (!ApplyChrmChunk(data, encoding)) return true;
    color_source_ = seen_gama_ ? ColorSource::kGamaChrm : ColorSource::kChrm;
  }
  return true;
}

// Read has already ensured that length + 12 bytes lie within the input. An error ends the whole
// decode, and *done is set only by a final IEND.
Status ApngReader::HandleChunk(const uint8_t* chunk, uint32_t length, bool* done) {
  const uint8_t* type = chunk + 4;
  const uint8_t* data = chunk + 8;
  const Span<const uint8_t> whole(chunk, size_t{length} + 12);
  if (IsChunkType(type, "IDAT")) return HandleIdat(chunk, length);
  if (IsChunkType(type, "fdAT")) return HandleFdat(chunk, length);
  if (IsChunkType(type, "fcTL")) return HandleFctl(data, length);
  if (IsChunkType(type, "acTL")) {
    // A repeated acTL, or one after the image data has begun, is ignored without an error.
    if (!image_data_started_ && !have_actl_) {
      have_actl_ = true;
      ppf_->info.have_animation = JXL_TRUE;
      // Ticks are milliseconds, so a delay of 1/10 second is 100 ticks.
      ppf_->info.animation.tps_numerator = 1000;
      ppf_->info.animation.tps_denominator = 1;
      // The number of plays, 0 for forever, is JPEG XL's loop count. An acTL of another length
      // has no trustworthy count and keeps looping forever.
      ppf_->info.animation.num_loops = length == 8 ? LoadBE32(data + 4) : 0;
    }
    return true;
  }
  if (IsChunkType(type, "IEND")) {
    // No fcTL follows the last frame, so IEND closes it.
    JXL_RETURN_IF_ERROR(FinishFrame());
    if (data + length + 4 != bytes_.data() + bytes_.size()) {
      return JXL_FAILURE("PNG: data after IEND");
    }
    *done = true;
    return true;
  }
  if (IsChunkType(type, "cICP") || IsChunkType(type, "iCCP") || IsChunkType(type, "sRGB") ||
      IsChunkType(type, "gAMA") || IsChunkType(type, "cHRM")) {
    return HandleColorChunk(type, chunk, length);
  }
  if (IsChunkType(type, "eXIf")) {
    // An "exif" hint still replaces this, because hints are applied after the last chunk.
    ppf_->metadata.exif.assign(data, data + length);
    return true;
  }
  // Lower-case i: an upper-case "cLLI" goes to libpng like any other chunk.
  if (IsChunkType(type, "cLLi")) {
    if (length != 8) return JXL_FAILURE("PNG: bad cLLi");
    // Counted in units of 0.0001 cd/m², so 10000000 means 1000; larger values are capped at 10000.
    // Complete resets the result unless the transfer function is PQ.
    ppf_->info.intensity_target = std::min<uint32_t>(LoadBE32(data), 100000000) / 10000.0f;
    return true;
  }
  JXL_RETURN_IF_ERROR(decoder_.Feed(whole));
  // Chunks such as PLTE and tRNS apply to all frames, so each later decoder needs them again.
  // Those after the first IDAT go only to the current decoder.
  if (!image_data_started_) header_chunks_.push_back(whole);
  return true;
}

Status ApngReader::Complete(const ColorHints& color_hints) {
  JXL_RETURN_IF_ERROR(ApplyColorHints(color_hints, color_source_ != ColorSource::kNone,
                                      ppf_->info.num_color_channels == 1, ppf_));
  // Has to follow the hints, which may still change the transfer function.
  if (ppf_->color_encoding.transfer_function != JXL_TRANSFER_FUNCTION_PQ) {
    ppf_->info.intensity_target = 0;
  }
  if (records_.empty() && hidden_default_.has_value()) {
    records_.push_back(std::move(*hidden_default_));
  }
  hidden_default_.reset();
  JXL_RETURN_IF_ERROR(ComposeApngFrames(&records_, ppf_));
  // Also catches input that ended before any frame was finished.
  if (ppf_->frames.empty()) return JXL_FAILURE("PNG: no frame");
  ppf_->frames.back().frame_info.is_last = JXL_TRUE;
  return true;
}

Status ApngReader::Read(const ColorHints& color_hints) {
  ppf_->frames.clear();
  ppf_->info.exponent_bits_per_sample = 0;
  ppf_->info.alpha_exponent_bits = 0;
  ppf_->info.orientation = JXL_ORIENT_IDENTITY;
  JxlColorEncoding& encoding = ppf_->color_encoding;
  // A full sRGB encoding is set first because a colour chunk may change only part of it. The
  // hints' default leaves the intent alone, so relative stays unless something else sets it.
  encoding.color_space = JXL_COLOR_SPACE_RGB;
  encoding.white_point = JXL_WHITE_POINT_D65;
  encoding.primaries = JXL_PRIMARIES_SRGB;
  encoding.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
  encoding.rendering_intent = JXL_RENDERING_INTENT_RELATIVE;

  JXL_RETURN_IF_ERROR(ReadHeader());
  size_t pos = sizeof(kPngSignature) + kIhdrChunkSize;
  bool done = false;
  while (!done && pos < bytes_.size()) {
    const size_t remaining = bytes_.size() - pos;
    if (remaining < 4) return JXL_FAILURE("PNG: truncated chunk");
    const uint8_t* chunk = bytes_.data() + pos;
    const uint32_t length = LoadBE32(chunk);
    // The test for 12 bytes comes first so that remaining - 12 cannot wrap. With 12 bytes left
    // only an empty chunk fits.
    if (remaining < 12 || length > kMaxChunkLength || remaining - 12 < length) {
      return JXL_FAILURE("PNG: truncated chunk");
    }
    for (int i = 4; i < 8; ++i) {
      if (!IsAsciiLetter(chunk[i])) return JXL_FAILURE("PNG: bad chunk type");
    }
    JXL_RETURN_IF_ERROR(HandleChunk(chunk, length, &done));
    pos += size_t{length} + 12;
  }
  // Without IEND the frame still being fed is dropped.
  return Complete(color_hints);
}

}  // namespace

bool CanDecodeAPNG() { return true; }

Status DecodeImageAPNG(Span<const uint8_t> bytes, const ColorHints& color_hints,
                       PackedPixelFile* ppf, const SizeConstraints* constraints) {
  // The vectors used on the way may throw when memory runs out; callers get a failed Status
  // instead, and the reader's destructor frees the row buffer.
  try {
    ApngReader reader(bytes, constraints, ppf);
    return reader.Read(color_hints);
  } catch (const std::bad_alloc&) {
    return JXL_FAILURE("PNG: out of memory");
  }
}

}  // namespace extras
}  // namespace jxl
