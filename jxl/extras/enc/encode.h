// The writers of the JPEG XL decoder: each turns one packed pixel file into the bytes of one
// output format. A writer never touches a file; the caller writes what EncodedImage holds.
#pragma once

#include <jxl/codestream_header.h>
#include <jxl/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "jxl/base/status.h"
#include "jxl/extras/packed_image.h"

namespace jxl {
class ThreadPool;  // accepted for interface compatibility; no writer uses a pool
}  // namespace jxl

namespace jxl::extras {

// What one Encode produced. The caller creates it empty.
struct EncodedImage {
  std::vector<std::vector<uint8_t>> bitstreams;  // main output, one entry per output file
  // One list per extra channel of the input, each with one entry per frame.
  std::vector<std::vector<std::vector<uint8_t>>> extra_channel_bitstreams;
  std::vector<uint8_t> preview_bitstream;  // the encoded preview (NumPy writer only)
  std::vector<uint8_t> icc;       // a profile to write beside the image, for formats without one
  std::vector<uint8_t> metadata;  // JSON description of the image (NumPy writer only)
};

class Encoder {
 public:
  virtual ~Encoder() = default;

  // The writer for a file extension with its dot (".png"; case does not matter), or null.
  static std::unique_ptr<Encoder> FromExtension(std::string extension);

  // The pixel formats Encode takes, in order of preference.
  virtual std::vector<JxlPixelFormat> AcceptedFormats() const = 0;
  // True when CMYK input may be handed over (the black channel then comes as an extra channel).
  virtual bool AcceptsCmyk() const { return false; }

  // Fills `encoded_image`; status 1 and no message on failure (the output may be partly filled).
  virtual Status Encode(const PackedPixelFile& ppf, EncodedImage* encoded_image,
                        ThreadPool* pool) const = 0;

  // Text options read by the writers that have any (only the JPEG writer).
  std::unordered_map<std::string, std::string> options;

  // Shared preconditions; each is 0 when the condition holds, 1 otherwise, and prints nothing.
  static Status VerifyBasicInfo(const JxlBasicInfo& info);
  Status VerifyFormat(const JxlPixelFormat& format) const;
  static Status VerifyBitDepth(JxlDataType data_type, uint32_t bits_per_sample,
                               uint32_t exponent_bits_per_sample);
  static Status VerifyImageSize(const PackedImage& image, const JxlBasicInfo& info);
  Status VerifyPackedImage(const PackedImage& image, const JxlBasicInfo& info) const;
};

// The writable formats as shown in the decoder's help.
std::string ListOfEncodeCodecs();

}  // namespace jxl::extras
