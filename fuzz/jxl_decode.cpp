// JPEG XL decoding into the packed pixel file as zelldec runs it: rebuilding a transcoded JPEG
// first, then pixels (or metadata only). The trailing byte chooses the decoding parameters.
#include <jxl/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "jxl/base/size_constraints.h"
#include "jxl/extras/dec/jxl.h"
#include "jxl/extras/packed_image.h"

namespace {

// Feeds one JPEG XL input to the decoder up to twice. The first pass offers a buffer for
// reconstructed JPEG bytes and ends the run if that call succeeds. Otherwise a second pass, with a
// fresh output record and no JPEG buffer, decodes to the pixel formats built here for one to four
// channels of a single sample type. Both passes share one parameter object, so the partial-input
// bit affects both, while the other option bits are applied only before the second.
std::vector<JxlPixelFormat> Formats(JxlDataType type) {
  std::vector<JxlPixelFormat> formats;
  for (uint32_t channels = 1; channels <= 4; ++channels) {
    formats.push_back(JxlPixelFormat{channels, type, JXL_NATIVE_ENDIAN, 0});
  }
  return formats;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const lumra::fuzz::OptionsAndInput in = lumra::fuzz::SplitTrailingOptions(data, size);
  jxl::SizeConstraints limits;
  limits.max_xsize = lumra::fuzz::kMaxDimension;
  limits.max_ysize = lumra::fuzz::kMaxDimension;
  limits.max_pixels = lumra::fuzz::kMaxPixels;

  jxl::extras::JXLDecompressParams params;
  params.allow_partial_input = (in.options & 0x40) != 0;
  {
    jxl::extras::PackedPixelFile ppf;
    std::vector<uint8_t> jpeg_bytes;
    size_t decoded = 0;
    if (jxl::extras::DecodeImageJXL(in.data, in.size, params, &decoded, &ppf, &jpeg_bytes,
                                    &limits)) {
      return 0;
    }
  }

  static constexpr JxlDataType kTypes[] = {JXL_TYPE_UINT8, JXL_TYPE_UINT16, JXL_TYPE_FLOAT,
                                           JXL_TYPE_FLOAT16};
  // Bits 4 and 5 pick the sample type, and bit 0 also keeps the orientation. Options 0x30 give
  // index 3, float16; options 0x31 leave accepted_formats at its default instead.
  const bool metadata_only = (in.options & 0x30) == 0x30 && (in.options & 1) != 0;
  if (!metadata_only) params.accepted_formats = Formats(kTypes[(in.options >> 4) & 3]);
  params.keep_orientation = (in.options & 1) != 0;
  params.coalescing = (in.options & 2) == 0;
  params.unpremultiply_alpha = (in.options & 4) != 0;
  if (in.options & 8) params.color_space = "RGB_D65_SRG_Rel_Lin";
  if (in.options & 0x80) params.max_downsampling = 8;
  jxl::extras::PackedPixelFile ppf;
  size_t decoded = 0;
  (void)jxl::extras::DecodeImageJXL(in.data, in.size, params, &decoded, &ppf, nullptr, &limits);
  return 0;
}
