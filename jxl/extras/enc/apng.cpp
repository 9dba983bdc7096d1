/*
 * Encodes a packed image file as PNG through libpng into memory buffers. Encode makes one pass for
 * colour and one for each extra channel, which becomes a grey PNG of its own. Within a pass,
 * frames are checked, converted to PNG's sample layout and written by a fresh libpng writer each.
 * Stills get one output per frame. An animation shares one output: its first frame supplies the
 * header and IDAT data, while later frames lose their headers and have their IDAT chunks repacked
 * as fdAT. One sequence counter numbers the fcTL and fdAT chunks.
 */
#include "jxl/extras/enc/apng.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/checked_size.h"
#include "common/setjmp_bridge.h"
#include "jxl/extras/enc/apng_delay.h"
#include "jxl/extras/enc/png_text_chunks.h"

namespace jxl::extras {
namespace {

using Bytes = std::vector<uint8_t>;

// Writers print nothing: libpng's errors jump back to the guard, its warnings are dropped.
void PngSilentError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void PngSilentWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// The I/O pointer is the output vector given to png_set_write_fn. Bytes are only appended, so the
// encoder can note the vector's size and later cut back to it.
void PngWrite(png_structp png, png_bytep data, size_t length) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Output goes to memory; without this libpng would fflush() the I/O pointer as a FILE*.
void PngFlush(png_structp /*png*/) {}

// Owns one libpng write state. The constructor does not report failure: either pointer may stay
// null, so the user must test both. It has to live outside the guarded body, because a libpng
// error jumps out of that body without running destructors there.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;

  PngWriter() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngSilentError,
                                  PngSilentWarning);
    if (png != nullptr) info = png_create_info_struct(png);
  }
  ~PngWriter() {
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
};

void StoreBE16(uint32_t value, uint8_t* out) {
  out[0] = static_cast<uint8_t>(value >> 8);
  out[1] = static_cast<uint8_t>(value & 0xFF);
}

uint32_t LoadBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Converts `channels` samples per pixel to PNG's sample layout: 8-bit, or 16-bit big endian for
// 16-bit and float input; samples with fewer significant bits are stretched to the full range.
void ConvertSamples(const PackedImage& image, size_t channels, size_t bits, Bytes* out) {
  // The caller must have passed the image through RowsFit and sized `out` for tightly packed rows.
  // Source rows advance by the stride, which may include padding, while output rows have none.
  const uint8_t* pixels = static_cast<const uint8_t*>(image.pixels());
  // Any other order is read as little endian. VerifyFormat lets multi-byte samples through only
  // when they are marked big or little endian, so native order does not get here.
  const bool big_endian = image.format.endianness == JXL_BIG_ENDIAN;
  const size_t row_samples = channels * image.xsize;
  const JxlDataType type = image.format.data_type;
  const size_t out_bytes = type == JXL_TYPE_UINT8 ? 1 : 2;
  for (size_t y = 0; y < image.ysize; ++y) {
    const uint8_t* in = pixels + y * image.stride;
    uint8_t* dst = out->data() + y * row_samples * out_bytes;
    if (type == JXL_TYPE_UINT8) {
      if (bits >= 8) {
        memcpy(dst, in, row_samples);
        continue;
      }
      // With 4-bit samples the factor is 255 / 15 = 17, so 15 becomes 255 and 7 becomes 119. The
      // minimum below also holds samples above their declared depth at 255. VerifyBitDepth has
      // ruled out a depth of 0, which would divide by zero.
      const float f = static_cast<float>(255.0 / ((1u << bits) - 1));
      for (size_t i = 0; i < row_samples; ++i) {
        dst[i] = static_cast<uint8_t>(std::min(lroundf(in[i] * f), 255L));
      }
    } else if (type == JXL_TYPE_UINT16) {
      // Full 16-bit big-endian rows already have PNG's layout. Little-endian ones take the loop
      // below with a factor of 1, which only swaps their bytes; 10-bit samples are scaled by 65535
      // / 1023, so 1023 becomes 65535.
      if (big_endian && bits > 15) {
        memcpy(dst, in, row_samples * 2);
        continue;
      }
      const float f = static_cast<float>(65535.0 / ((1u << bits) - 1));
      for (size_t i = 0; i < row_samples; ++i) {
        const uint32_t sample = big_endian ? (in[2 * i] << 8) | in[2 * i + 1]
                                           : in[2 * i] | (in[2 * i + 1] << 8);
        StoreBE16(static_cast<uint32_t>(std::min(lroundf(sample * f), 65535L)), dst + 2 * i);
      }
    } else {  // float, clamped to 0..1
      for (size_t i = 0; i < row_samples; ++i) {
        uint32_t raw;
        memcpy(&raw, in + 4 * i, 4);
        if (big_endian) raw = __builtin_bswap32(raw);
        float value;
        memcpy(&value, &raw, 4);
        if (!(value > 0)) value = 0;  // negative and NaN
        // Halves round away from zero: 0.5 scales to 32767.5 and is stored as 32768. Infinity is
        // held at 1.
        StoreBE16(static_cast<uint32_t>(lroundf(std::min(value, 1.0f) * 65535)), dst + 2 * i);
      }
    }
  }
}

// True when the image holds `channels` samples per pixel and every row lies inside its buffer
// (extra-channel images are not checked for packed rows elsewhere).
bool RowsFit(const PackedImage& image, size_t channels) {
  if (image.format.num_channels != channels) return false;
  // The products are checked, because a wrapped size could pass the comparisons that follow.
  const auto row_bytes = lumra::CheckedMul(channels, image.xsize, image.bytes_per_channel);
  if (!row_bytes || image.stride < *row_bytes) return false;
  if (image.ysize == 0) return true;
  // The last row needs only its samples, not a whole stride: 3 rows of 10 one-byte samples with a
  // stride of 16 need 2 * 16 + 10 = 42 bytes.
  const auto last_row = lumra::CheckedMul(image.ysize - 1, image.stride);
  return last_row && lumra::RangeFits(*last_row, *row_bytes, image.pixels_size);
}

bool IsSRGB(const JxlColorEncoding& c) {
  if (c.transfer_function != JXL_TRANSFER_FUNCTION_SRGB) return false;
  // Grey has no primaries to compare, so the transfer function alone decides.
  if (c.color_space == JXL_COLOR_SPACE_GRAY) return true;
  return c.color_space == JXL_COLOR_SPACE_RGB && c.primaries == JXL_PRIMARIES_SRGB &&
         c.white_point == JXL_WHITE_POINT_D65;
}

// The cICP colour-primaries code of an encoding, or -1 when there is none.
int CicpPrimaries(const JxlColorEncoding& c) {
  if (c.primaries == JXL_PRIMARIES_P3) {
    if (c.white_point == JXL_WHITE_POINT_D65) return 12;
    if (c.white_point == JXL_WHITE_POINT_DCI) return 11;
    return -1;
  }
  if (c.primaries == JXL_PRIMARIES_CUSTOM || c.white_point != JXL_WHITE_POINT_D65) return -1;
  // The remaining enum values serve as the cICP code themselves. They are passed on only with a
  // D65 white point, since a cICP primaries code implies its white point.
  return static_cast<int>(c.primaries);
}

// Colour chunks, cLLI and metadata text of the first image of a file. Only libpng calls: runs
// inside the guard.
void SetColorAndMetadata(png_structp png, png_infop info, const PackedPixelFile& ppf,
                         const std::vector<std::string>& texts) {
  const JxlColorEncoding& c = ppf.color_encoding;
  if (IsSRGB(c)) {
    png_set_sRGB(png, info, static_cast<int>(c.rendering_intent));
    // Fixed-point chunk values are multiplied by 100000: 31270 is the white point x of 0.3127, and
    // 45455 is a gamma of 1 / 2.2. They serve readers that ignore the sRGB chunk.
    png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
    png_set_gAMA_fixed(png, info, 45455);
  } else {
    // cICP is left out when the ICC profile is the primary description, so that it cannot override
    // the profile. A plain gamma curve has no cICP code and is carried by gAMA below.
    if (ppf.primary_color_representation != ColorRepresentation::kIccIsPrimary &&
        c.color_space == JXL_COLOR_SPACE_RGB &&
        c.transfer_function != JXL_TRANSFER_FUNCTION_UNKNOWN &&
        c.transfer_function != JXL_TRANSFER_FUNCTION_GAMMA) {
      const int primaries = CicpPrimaries(c);
      if (primaries >= 0) {
        // The last two arguments are the identity matrix, needed for RGB data, and full-range
        // samples.
        png_set_cICP(png, info, static_cast<png_byte>(primaries),
                     static_cast<png_byte>(c.transfer_function), 0, 1);
      }
    }
    if (!ppf.icc.empty()) {
      // Benign errors become warnings, which the warning handler drops, so a profile that libpng
      // objects to does not abort the whole image.
      png_set_benign_errors(png, 1);
      png_set_iCCP(png, info, "1", 0, ppf.icc.data(), static_cast<png_uint_32>(ppf.icc.size()));
    }
    if (c.color_space == JXL_COLOR_SPACE_RGB && c.primaries != 0) {
      png_set_cHRM(png, info, c.white_point_xy[0], c.white_point_xy[1], c.primaries_red_xy[0],
                   c.primaries_red_xy[1], c.primaries_green_xy[0], c.primaries_green_xy[1],
                   c.primaries_blue_xy[0], c.primaries_blue_xy[1]);
    }
    if (c.transfer_function == JXL_TRANSFER_FUNCTION_SRGB) {
      png_set_gAMA_fixed(png, info, 45455);
    } else if (c.transfer_function == JXL_TRANSFER_FUNCTION_GAMMA) {
      png_set_gAMA(png, info, c.gamma);
    } else if (c.transfer_function == JXL_TRANSFER_FUNCTION_LINEAR) {
      png_set_gAMA_fixed(png, info, 100000);
    }
  }
  if (c.transfer_function == JXL_TRANSFER_FUNCTION_PQ && ppf.info.intensity_target != 10000) {
    // cLLI counts in units of 0.0001 nits: a target of 1000 is written as 10000000. The clamp
    // keeps the largest product at 100000000, which fits 32 bits.
    const float nits = std::clamp(ppf.info.intensity_target, 0.0f, 10000.0f);
    png_set_cLLI_fixed(png, info, static_cast<png_uint_32>(nits * 10000), 0);
  }
  // The list alternates keys and values, and a key without a value at the end is ignored. libpng
  // copies both strings, so the const casts only satisfy its struct.
  for (size_t i = 0; i + 1 < texts.size(); i += 2) {
    png_text text;
    memset(&text, 0, sizeof(text));
    text.compression = PNG_TEXT_COMPRESSION_zTXt;
    text.key = const_cast<char*>(texts[i].c_str());
    text.text = const_cast<char*>(texts[i + 1].c_str());
    text.text_length = texts[i + 1].size();
    png_set_text(png, info, &text, 1);
  }
}

// Rewrites the IDAT chunks written from `mark` on as the payload of one fdAT chunk (sequence
// number first). False when anything but complete IDAT chunks follows the mark.
bool CollectImageData(const Bytes& out, size_t mark, uint32_t sequence, Bytes* payload) {
  // The buffer is reused between frames; shrinking it to four bytes drops the previous payload and
  // leaves room for the sequence number.
  payload->resize(4);
  payload->at(0) = static_cast<uint8_t>(sequence >> 24);
  payload->at(1) = static_cast<uint8_t>(sequence >> 16);
  payload->at(2) = static_cast<uint8_t>(sequence >> 8);
  payload->at(3) = static_cast<uint8_t>(sequence);
  size_t pos = mark;
  while (pos + 8 < out.size()) {
    const uint32_t length = LoadBE32(&out[pos]);
    if (memcmp(&out[pos + 4], "IDAT", 4) != 0) return false;
    // The four extra bytes are the CRC. The sum is done in 64 bits so that a huge length cannot
    // wrap around.
    if (!lumra::RangeFits(pos + 8, uint64_t{length} + 4, out.size())) return false;
    payload->insert(payload->end(), out.begin() + pos + 8, out.begin() + pos + 8 + length);
    // A chunk takes 12 bytes besides its data: length, type and CRC. Two IDAT chunks of 8192 and
    // 100 bytes advance the position by 8204 and 112 and yield a payload of 4 + 8192 + 100 = 8296
    // bytes.
    pos += 12 + length;
  }
  return true;
}

class APNGEncoder : public Encoder {
 public:
  std::vector<JxlPixelFormat> AcceptedFormats() const override {
    std::vector<JxlPixelFormat> formats;
    for (uint32_t channels = 1; channels <= 4; ++channels) {
      for (JxlDataType type : {JXL_TYPE_UINT8, JXL_TYPE_UINT16, JXL_TYPE_FLOAT}) {
        for (JxlEndianness endianness : {JXL_BIG_ENDIAN, JXL_LITTLE_ENDIAN}) {
          formats.push_back({channels, type, endianness, 0});
        }
      }
    }
    return formats;
  }

  Status Encode(const PackedPixelFile& ppf, EncodedImage* encoded_image,
                ThreadPool* pool) const override {
    JXL_RETURN_IF_ERROR(ppf.Validate());
    JXL_RETURN_IF_ERROR(VerifyBasicInfo(ppf.info));
    encoded_image->icc.clear();
    // Outputs are appended to the lists, so an EncodedImage that already holds bitstreams keeps
    // them.
    const Status status =
        EncodePackedPixelFileToAPNG(ppf, pool, &encoded_image->bitstreams, false, 0);
    if (!status || ppf.extra_channels_info.empty()) return status;
    for (size_t i = 0; i < ppf.extra_channels_info.size(); ++i) {
      encoded_image->extra_channel_bitstreams.emplace_back();
      JXL_RETURN_IF_ERROR(EncodePackedPixelFileToAPNG(
          ppf, pool, &encoded_image->extra_channel_bitstreams.back(), true, i));
    }
    return OkStatus();
  }

 private:
  Status EncodePackedPixelFileToAPNG(const PackedPixelFile& ppf, ThreadPool* /*pool*/,
                                     std::vector<Bytes>* outputs, bool extra_channel,
                                     size_t index) const {
    const JxlBasicInfo& info = ppf.info;
    size_t channels = 1;
    int color_type = PNG_COLOR_TYPE_GRAY;
    uint32_t bits = 0;
    uint32_t exponent_bits = 0;
    if (extra_channel) {
      if (index >= ppf.extra_channels_info.size()) return JXL_FAILURE("extra channel index");
      bits = ppf.extra_channels_info[index].ec_info.bits_per_sample;
      exponent_bits = ppf.extra_channels_info[index].ec_info.exponent_bits_per_sample;
    } else {
      const bool alpha = info.alpha_bits != 0;
      channels = info.num_color_channels + (alpha ? 1 : 0);
      color_type = info.num_color_channels == 1
                       ? (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                       : (alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
      bits = info.bits_per_sample;
    }

    std::vector<std::string> texts;
    if (!extra_channel) JXL_RETURN_IF_ERROR(BlobsWriterPNG::Encode(ppf.metadata, &texts));

    outputs->emplace_back();
    const bool animated = info.have_animation;
    // Runs across the whole animation without gaps. With three frames the fcTL chunks get 0, 1 and
    // 3 and the fdAT chunks 2 and 4; the first frame's IDAT carries no number.
    uint32_t sequence = 0;
    size_t first_xsize = 0;  // the first frame's size is the animation's canvas (IHDR)
    size_t first_ysize = 0;
    Bytes pixels;
    Bytes payload;
    std::vector<png_bytep> rows;
    for (size_t k = 0; k < ppf.frames.size(); ++k) {
      if (!animated && k > 0) outputs->emplace_back();
      Bytes* out = &outputs->back();
      const PackedFrame& frame = ppf.frames[k];
      const PackedImage& image = extra_channel ? frame.extra_channels[index] : frame.color;
      // Colour must be tightly packed and match the basic info. An extra channel is checked
      // against its own bit depth, and RowsFit below covers its buffer.
      if (extra_channel) {
        JXL_RETURN_IF_ERROR(VerifyFormat(image.format));
        JXL_RETURN_IF_ERROR(VerifyBitDepth(image.format.data_type, bits, exponent_bits));
      } else {
        JXL_RETURN_IF_ERROR(VerifyPackedImage(image, info));
      }
      JXL_RETURN_IF_ERROR(PackedImage::ValidateDataType(image.format.data_type));
      // Every fcTL places its frame at the canvas origin; a frame reaching beyond the first one
      // would make readers drop the animation, so it is refused instead of written.
      if (k == 0) {
        first_xsize = image.xsize;
        first_ysize = image.ysize;
      } else if (animated && (image.xsize > first_xsize || image.ysize > first_ysize)) {
        return JXL_FAILURE("frame larger than the canvas");
      }

      // Float input is written as 16 bits too. This must agree with the output sample size that
      // ConvertSamples picks, or it would write past `pixels`.
      const int bit_depth = PackedImage::BitsPerChannel(image.format.data_type) < 16 ? 8 : 16;
      const auto row_size = lumra::CheckedMul(channels, image.xsize, bit_depth / 8);
      const auto total = row_size ? lumra::CheckedMul(*row_size, image.ysize) : std::nullopt;
      if (!total) return JXL_FAILURE("image too large");
      if (!RowsFit(image, channels)) return JXL_FAILURE("image buffer");
      pixels.assign(*total, 0);
      ConvertSamples(image, channels, bits, &pixels);
      rows.resize(image.ysize);
      // The row pointers stay valid until `pixels` is assigned again for the next frame.
      for (size_t y = 0; y < image.ysize; ++y) rows[y] = pixels.data() + y * *row_size;

      ApngDelay delay = {0, 1};
      if (animated && !ApngFrameDelay(frame.frame_info.duration, info.animation.tps_numerator,
                                      info.animation.tps_denominator, &delay)) {
        return JXL_FAILURE("animation timing");
      }
      if (animated && k > 0) payload.reserve(*total / 2 + 64);

      // A new writer per frame also starts a new zlib stream, which APNG requires of every frame's
      // image data.
      PngWriter writer;
      if (writer.png == nullptr || writer.info == nullptr) return JXL_FAILURE("libpng");
      png_structp png = writer.png;
      png_infop png_info = writer.info;
      // Returning early from the guarded body looks like success to the guard, so this failure is
      // carried out separately.
      bool bad_chunks = false;
      const bool last = k + 1 == ppf.frames.size();
      const bool ok = lumra::PngGuard(png, [&] {
        png_set_compression_level(png, 1);
        png_set_write_fn(png, out, PngWrite, PngFlush);
        png_set_flush(png, 0);
        png_set_IHDR(png, png_info, static_cast<png_uint_32>(image.xsize),
                     static_cast<png_uint_32>(image.ysize), bit_depth, color_type,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (animated && k > 0) {
          // Later frames only need their image data; drop the signature and header chunks.
          const size_t before = out->size();
          // The header is written even though it is thrown away, because libpng sets up its row
          // writer from it.
          png_write_info(png, png_info);
          out->resize(before);
        } else {
          if (!extra_channel) SetColorAndMetadata(png, png_info, ppf, texts);
          png_write_info(png, png_info);
          // acTL has to stand before the first IDAT chunk. It holds the frame count and the number
          // of plays, where 0 means endless in both formats.
          if (animated) {
            png_byte actl[8];
            png_save_uint_32(actl, static_cast<png_uint_32>(ppf.frames.size()));
            png_save_uint_32(actl + 4, info.animation.num_loops);
            png_write_chunk(png, reinterpret_cast<png_const_bytep>("acTL"), actl, 8);
          }
        }
        if (animated) {
          // The layout is fixed: sequence number, width, height, x and y offset, delay numerator
          // and denominator, then one byte each for disposal and blending.
          png_byte fctl[26];
          png_save_uint_32(fctl, sequence);
          png_save_uint_32(fctl + 4, static_cast<png_uint_32>(image.xsize));
          png_save_uint_32(fctl + 8, static_cast<png_uint_32>(image.ysize));
          png_save_uint_32(fctl + 12, 0);
          png_save_uint_32(fctl + 16, 0);
          png_save_uint_16(fctl + 20, delay.numerator);
          png_save_uint_16(fctl + 22, delay.denominator);
          fctl[24] = 1;  // dispose: clear to transparent
          fctl[25] = 0;  // blend: replace
          png_write_chunk(png, reinterpret_cast<png_const_bytep>("fcTL"), fctl, 26);
          ++sequence;
        }
        png_write_flush(png);
        // Taken after fcTL, so that only this frame's IDAT chunks lie beyond the mark.
        const size_t mark = out->size();
        png_write_image(png, rows.data());
        png_write_flush(png);
        if (animated && k > 0) {
          if (!CollectImageData(*out, mark, sequence, &payload)) {
            bad_chunks = true;
            return;
          }
          // The cut comes after the payload has been copied out, and the fdAT chunk then takes the
          // place of the IDAT chunks.
          out->resize(mark);
          ++sequence;
          png_write_chunk(png, reinterpret_cast<png_const_bytep>("fdAT"), payload.data(),
                          payload.size());
        }
        // IEND closes the file, so in an animation only the last frame's writer may add it.
        if (!animated || last) png_write_end(png, nullptr);
      });
      if (!ok || bad_chunks) return JXL_FAILURE("libpng");
    }
    return OkStatus();
  }
};

}  // namespace

std::unique_ptr<Encoder> GetAPNGEncoder() { return std::make_unique<APNGEncoder>(); }

}  // namespace jxl::extras
