// Lossless JPEG XL encoding of a reader's output and coalesced decoding back, so tests can check
// that what a reader declares (bit depth, layers, blending, alpha) gives the intended picture.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {
namespace test {

// Encodes the way the encoder program does (frame headers, bit depth, alpha as extra channel 0
// when the file has alpha bits), losslessly at the fastest effort.
std::optional<std::vector<uint8_t>> EncodeLossless(const PackedPixelFile& ppf);

struct DecodedAnimation {
  uint32_t xsize = 0;
  uint32_t ysize = 0;
  uint32_t num_channels = 0;  // colour channels, plus one for alpha
  uint32_t bits_per_sample = 0;
  // One composited canvas per displayed frame, samples in the codestream's own range.
  std::vector<std::vector<uint16_t>> frames;
  std::vector<uint32_t> durations;
};

std::optional<DecodedAnimation> DecodeCoalesced(const std::vector<uint8_t>& jxl);

}  // namespace test
}  // namespace extras
}  // namespace jxl
