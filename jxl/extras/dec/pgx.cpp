/*
 * Turns a PGX file into one grey frame of a PackedPixelFile. A small cursor-based parser consumes
 * the text header and hands back the address of the first pixel byte; DecodeImagePGX then checks
 * the parsed numbers, fills in the image info and copies the samples as they stand, leaving byte
 * order to be described by the pixel format. All checks on the header values come before the first
 * write to the output, so a bad header leaves it untouched.
 */
#include "jxl/extras/dec/pgx.h"

#include <jxl/codestream_header.h>
#include <jxl/types.h>

#include <cstring>

#include "common/checked_size.h"

namespace jxl {
namespace extras {
namespace {

// The numbers are kept as 64-bit values exactly as written in the text; the parser checks only
// their syntax and overflow, and DecodeImagePGX decides which ranges are acceptable.
struct HeaderPGX {
  uint64_t bits_per_sample = 0;
  uint64_t xsize = 0;
  uint64_t ysize = 0;
  bool big_endian = true;
  bool is_signed = false;
};

// Reads the strict PGX text header: "PG", byte order, sign, depth, width, height, end of line.
class HeaderParserPGX {
 public:
  // Only pointers into the caller's buffer are kept, so that buffer must outlive the parser and
  // the pixel pointer it returns.
  explicit HeaderParserPGX(Span<const uint8_t> bytes)
      : pos_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  // For "PG ML + 12 640 480" and a line feed, this yields big-endian, unsigned, depth 12, 640 by
  // 480. The steps share one cursor and must run in file order. The pixel pointer is set only when
  // every step succeeds, whereas the header may be partly filled after a failure.
  Status Parse(HeaderPGX* header, const uint8_t** pixels) {
    JXL_RETURN_IF_ERROR(Expect('P'));
    JXL_RETURN_IF_ERROR(Expect('G'));
    JXL_RETURN_IF_ERROR(Expect(' '));
    JXL_RETURN_IF_ERROR(ParseByteOrder(&header->big_endian));
    JXL_RETURN_IF_ERROR(Expect(' '));
    JXL_RETURN_IF_ERROR(ParseSign(&header->is_signed));
    if (pos_ != end_ && *pos_ == ' ') ++pos_;  // one optional space before the depth
    JXL_RETURN_IF_ERROR(ParseUnsigned(&header->bits_per_sample));
    JXL_RETURN_IF_ERROR(SkipSeparator());
    JXL_RETURN_IF_ERROR(ParseUnsigned(&header->xsize));
    JXL_RETURN_IF_ERROR(SkipSeparator());
    JXL_RETURN_IF_ERROR(ParseUnsigned(&header->ysize));
    JXL_RETURN_IF_ERROR(ParseEndOfLine());
    *pixels = pos_;
    return true;
  }

 private:
  Status Expect(char c) {
    if (pos_ == end_ || *pos_ != static_cast<uint8_t>(c)) return JXL_FAILURE("PGX: bad header");
    ++pos_;
    return true;
  }

  Status ParseByteOrder(bool* big_endian) {
    // Both letters are read at once, so two bytes must remain before either is looked at.
    if (end_ - pos_ < 2) return JXL_FAILURE("PGX: truncated header");
    if (pos_[0] == 'M' && pos_[1] == 'L') {
      *big_endian = true;
    } else if (pos_[0] == 'L' && pos_[1] == 'M') {
      *big_endian = false;
    } else {
      return JXL_FAILURE("PGX: bad byte order");
    }
    pos_ += 2;
    return true;
  }

  Status ParseSign(bool* is_signed) {
    if (pos_ == end_ || (*pos_ != '+' && *pos_ != '-')) return JXL_FAILURE("PGX: bad sign");
    *is_signed = *pos_ == '-';
    ++pos_;
    return true;
  }

  // Needs at least one digit and stops at the first non-digit, which is left for the next step.
  // Leading zeros are accepted.
  Status ParseUnsigned(uint64_t* value) {
    if (pos_ == end_ || *pos_ < '0' || *pos_ > '9') return JXL_FAILURE("PGX: expected a number");
    uint64_t result = 0;
    while (pos_ != end_ && *pos_ >= '0' && *pos_ <= '9') {
      // Multiplication and addition are checked separately because either can wrap: for
      // 18446744073709551616 the product 18446744073709551610 still fits, and adding the final 6
      // overflows.
      if (__builtin_mul_overflow(result, 10, &result) ||
          __builtin_add_overflow(result, static_cast<uint64_t>(*pos_ - '0'), &result)) {
        return JXL_FAILURE("PGX: number too large");
      }
      ++pos_;
    }
    *value = result;
    return true;
  }

  // Exactly one blank between two numbers; the next number must follow at once.
  Status SkipSeparator() {
    if (pos_ == end_) return JXL_FAILURE("PGX: truncated header");
    const uint8_t c = *pos_;
    if (c != '\t' && c != '\n' && c != '\r' && c != ' ') return JXL_FAILURE("PGX: bad separator");
    ++pos_;
    return true;
  }

  // Takes an optional carriage return and then one line feed, nothing more. Skipping further
  // blanks would eat pixels, since a sample byte may have the same value as a blank.
  Status ParseEndOfLine() {
    if (pos_ != end_ && *pos_ == '\r') ++pos_;
    return Expect('\n');
  }

  const uint8_t* pos_;
  const uint8_t* end_;
};

}  // namespace

Status DecodeImagePGX(Span<const uint8_t> bytes, const ColorHints& color_hints,
                      PackedPixelFile* ppf, const SizeConstraints* constraints) {
  HeaderPGX header;
  const uint8_t* pixels = nullptr;
  JXL_RETURN_IF_ERROR(HeaderParserPGX(bytes).Parse(&header, &pixels));

  // Depth 0 passes this test and is refused further down, still before the output is written.
  if (header.bits_per_sample > 16 || header.is_signed || header.xsize == 0 ||
      header.ysize == 0) {
    return JXL_FAILURE("PGX: unsupported header");
  }
  const std::optional<size_t> num_pixels = lumra::CheckedMul(header.xsize, header.ysize);
  if (!num_pixels) return JXL_FAILURE("PGX: image too large");
  // Depths 1 to 8 take one byte per sample and 9 to 16 take two, so a 640 by 480 image of depth 12
  // needs 307200 * 2 = 614400 bytes.
  const size_t bytes_per_sample = header.bits_per_sample <= 8 ? 1 : 2;
  const size_t header_size = static_cast<size_t>(pixels - bytes.data());
  const std::optional<size_t> pixel_bytes = lumra::CheckedMul(*num_pixels, bytes_per_sample);
  // The subtraction cannot wrap, because the parser's cursor never passes the end of the input.
  // Extra bytes after the pixels are accepted and ignored.
  if (!pixel_bytes || *pixel_bytes > bytes.size() - header_size) {
    return JXL_FAILURE("PGX: pixel data too short");
  }
  const SizeConstraints defaults;
  const SizeConstraints& limits = constraints != nullptr ? *constraints : defaults;
  if (header.xsize > limits.max_xsize || header.ysize > limits.max_ysize ||
      *num_pixels > limits.max_pixels) {
    return JXL_FAILURE("PGX: image exceeds the size limits");
  }
  if (header.bits_per_sample == 0) return JXL_FAILURE("PGX: zero bit depth");

  // The header carries no colour description, so the colour has to come from the hints. The output
  // is modified from here on, and a later failure can leave it partly filled.
  JXL_RETURN_IF_ERROR(ApplyColorHints(color_hints, /*color_already_set=*/false,
                                      /*is_gray=*/true, ppf));

  ppf->info.xsize = header.xsize;
  ppf->info.ysize = header.ysize;
  ppf->info.bits_per_sample = header.bits_per_sample;
  ppf->info.exponent_bits_per_sample = 0;
  ppf->info.uses_original_profile = JXL_TRUE;
  ppf->info.orientation = JXL_ORIENT_IDENTITY;
  ppf->info.num_color_channels = 1;
  ppf->info.alpha_bits = 0;
  ppf->info.alpha_exponent_bits = 0;
  // The samples are stored unscaled (a 12-bit file holds 0..4095), so the encoder must take the
  // declared depth as their range rather than the full range of the sample type.
  ppf->input_bitdepth.type = JXL_BIT_DEPTH_FROM_CODESTREAM;

  const JxlPixelFormat format{
      /*num_channels=*/1,
      /*data_type=*/bytes_per_sample == 1 ? JXL_TYPE_UINT8 : JXL_TYPE_UINT16,
      /*endianness=*/header.big_endian ? JXL_BIG_ENDIAN : JXL_LITTLE_ENDIAN,
      /*align=*/0,
  };
  ppf->frames.clear();
  JXL_ASSIGN_OR_RETURN(PackedFrame frame,
                       PackedFrame::Create(header.xsize, header.ysize, format));
  // The copy length is the size the frame itself allocated, so it is compared with the remaining
  // input again to keep the read in bounds.
  const size_t frame_bytes = frame.color.pixels_size;
  if (frame_bytes > bytes.size() - header_size) return JXL_FAILURE("PGX: pixel data too short");
  memcpy(frame.color.pixels(), pixels, frame_bytes);
  ppf->frames.push_back(std::move(frame));
  return true;
}

}  // namespace extras
}  // namespace jxl
