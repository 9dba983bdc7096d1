// Builds PNG and APNG files chunk by chunk, so tests can write odd orders and broken chunks.
#pragma once

#include <cstdint>
#include <string>

#include "jxl/extras/dec/tests/test_support.h"

namespace jxl {
namespace extras {
namespace test {

class PngBuilder {
 public:
  // Starts with the signature and IHDR.
  PngBuilder(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t color_type,
             uint8_t interlace = 0);

  // Appends a chunk with a correct CRC.
  PngBuilder& Chunk(const std::string& type, const Bytes& data);
  // Rows of raw samples (each row_bytes long) as one IDAT, each row with filter type 0.
  PngBuilder& Idat(const Bytes& rows, size_t row_bytes);
  PngBuilder& Actl(uint32_t num_frames, uint32_t num_plays = 0);
  PngBuilder& Fctl(uint32_t width, uint32_t height, uint32_t x0, uint32_t y0, uint16_t delay_num,
                   uint16_t delay_den, uint8_t dispose, uint8_t blend);
  PngBuilder& Fdat(const Bytes& rows, size_t row_bytes);
  PngBuilder& Iend() { return Chunk("IEND", {}); }

  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  uint32_t sequence_ = 0;
};

// zlib stream of `rows` with a filter-type-0 byte before each row.
Bytes CompressRows(const Bytes& rows, size_t row_bytes);

}  // namespace test
}  // namespace extras
}  // namespace jxl
