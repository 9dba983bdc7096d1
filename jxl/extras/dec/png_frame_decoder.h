// One libpng progressive decoder per APNG frame, fed chunk by chunk and writing rows into a
// caller-owned row buffer.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

#include "jxl/base/span.h"
#include "jxl/base/status.h"
#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

class PngFrameDecoder {
 public:
  PngFrameDecoder() = default;
  PngFrameDecoder(const PngFrameDecoder&) = delete;
  PngFrameDecoder& operator=(const PngFrameDecoder&) = delete;
  ~PngFrameDecoder() { Destroy(); }

  // Replaces the current decoder by a fresh one for a width x height frame and feeds it the PNG
  // signature, the IHDR chunk (25 bytes with CRC) patched to that size, and the header chunks.
  // libpng then expands palettes, low bit depths and tRNS; 16-bit samples stay big endian.
  Status Start(const uint8_t ihdr[25], const std::vector<Span<const uint8_t>>& header_chunks,
               uint32_t width, uint32_t height);

  // Hands bytes to the progressive reader; fails on a libpng error.
  Status Feed(Span<const uint8_t> bytes);

  // Feeds IEND, then takes XMP and Exif from the text chunks libpng has seen.
  Status FinishStream(PackedMetadata* metadata);

  // Rows decoded from now on go to rows[row index], each row_capacity bytes long.
  void SetRows(std::vector<uint8_t*> rows, size_t row_capacity) {
    rows_ = std::move(rows);
    row_capacity_ = row_capacity;
  }
  size_t num_rows() const { return rows_.size(); }
  bool row_error() const { return row_error_; }

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  static void OnInfo(png_structp png, png_infop info);
  static void OnRow(png_structp png, png_bytep new_row, png_uint_32 row_num, int pass);
  void Destroy();

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::vector<uint8_t*> rows_;
  size_t row_capacity_ = 0;
  bool row_error_ = false;
};

}  // namespace extras
}  // namespace jxl
