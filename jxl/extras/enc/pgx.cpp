/*
 * Turns each frame of a packed image into a PGX file of its own: one text header line, then the
 * raw samples. Encode checks the basic info once and each frame's colour image in turn, then hands
 * EncodeFrame the output slot it has just appended. The first failure ends the loop, so frames
 * written earlier stay in the result.
 */
#include "jxl/extras/enc/pgx.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace jxl::extras {
namespace {

class PGXEncoder : public Encoder {
 public:
  std::vector<JxlPixelFormat> AcceptedFormats() const override {
    return {{1, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, 0},
            {1, JXL_TYPE_UINT8, JXL_LITTLE_ENDIAN, 0},
            {1, JXL_TYPE_UINT16, JXL_BIG_ENDIAN, 0},
            {1, JXL_TYPE_UINT16, JXL_LITTLE_ENDIAN, 0}};
  }

  Status Encode(const PackedPixelFile& ppf, EncodedImage* encoded_image,
                ThreadPool* /*pool*/) const override {
    JXL_RETURN_IF_ERROR(VerifyBasicInfo(ppf.info));
    encoded_image->icc = ppf.icc;
    encoded_image->bitstreams.clear();
    encoded_image->bitstreams.reserve(ppf.frames.size());
    for (const PackedFrame& frame : ppf.frames) {
      JXL_RETURN_IF_ERROR(VerifyPackedImage(frame.color, ppf.info));
      encoded_image->bitstreams.emplace_back();
      JXL_RETURN_IF_ERROR(EncodeFrame(ppf.info, frame.color, &encoded_image->bitstreams.back()));
    }
    return OkStatus();
  }

 private:
  static Status EncodeFrame(const JxlBasicInfo& info, const PackedImage& image,
                            std::vector<uint8_t>* bytes) {
    if (info.alpha_bits != 0 || info.num_color_channels != 1) return JXL_FAILURE("not grey");
    if (info.bits_per_sample != 8 && info.bits_per_sample != 16) return JXL_FAILURE("depth");
    constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
    // The header prints sizes as 32-bit unsigned, so anything larger must be refused before the
    // casts cut it short.
    if (image.xsize > kMax32 || image.ysize > kMax32) return JXL_FAILURE("too large");
    char header[200];
    const int length =
        snprintf(header, sizeof(header), "PG ML + %u %u %u\n", info.bits_per_sample,
                 static_cast<unsigned>(image.xsize), static_cast<unsigned>(image.ysize));
    if (length < 0 || static_cast<size_t>(length) >= sizeof(header)) return JXL_FAILURE("header");
    JXL_RETURN_IF_ERROR(PackedImage::ValidateDataType(image.format.data_type));
    // The file length below comes from bits_per_sample while the input is read at its own width,
    // so the two must agree.
    if (PackedImage::BitsPerChannel(image.format.data_type) != info.bits_per_sample) {
      return JXL_FAILURE("sample width");
    }

    const size_t samples = image.xsize * image.ysize;
    const uint8_t* in = static_cast<const uint8_t*>(image.pixels());
    // A 16-bit image of 3 x 2 takes 15 header bytes and 6 samples of 2 bytes, 27 in all.
    bytes->resize(length + samples * (info.bits_per_sample / 8));
    memcpy(bytes->data(), header, length);
    uint8_t* out = bytes->data() + length;
    if (info.bits_per_sample == 8 || image.format.endianness == JXL_BIG_ENDIAN) {
      memcpy(out, in, bytes->size() - length);
    } else {  // PGX samples are always big endian
      // Swaps each pair: 0x1234 held as 34 12 leaves as 12 34.
      for (size_t i = 0; i < samples; ++i) {
        out[2 * i] = in[2 * i + 1];
        out[2 * i + 1] = in[2 * i];
      }
    }
    return OkStatus();
  }
};

}  // namespace

std::unique_ptr<Encoder> GetPGXEncoder() { return std::make_unique<PGXEncoder>(); }

}  // namespace jxl::extras
