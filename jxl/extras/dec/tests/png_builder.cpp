/*
 * Assembles PNG and APNG files in memory for tests. The constructor writes the signature and
 * header chunk, and each later call appends one chunk at the end, so the order of calls is the
 * order in the file. All chunks pass through one routine that adds length and CRC. Values are
 * written as given, without checking that they make a valid image.
 */
#include "jxl/extras/dec/tests/png_builder.h"

#include <zlib.h>

namespace jxl {
namespace extras {
namespace test {

PngBuilder::PngBuilder(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t color_type,
                       uint8_t interlace) {
  bytes_ = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  AppendBE32(&ihdr, width);
  AppendBE32(&ihdr, height);
  ihdr.push_back(bit_depth);
  ihdr.push_back(color_type);
  ihdr.push_back(0);  // deflate
  ihdr.push_back(0);  // adaptive filtering
  ihdr.push_back(interlace);
  Chunk("IHDR", ihdr);
}

PngBuilder& PngBuilder::Chunk(const std::string& type, const Bytes& data) {
  AppendBE32(&bytes_, static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so the start is noted after the
  // length is written.
  const size_t type_start = bytes_.size();
  Append(&bytes_, type);
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  const uLong crc = crc32(0, bytes_.data() + type_start, bytes_.size() - type_start);
  AppendBE32(&bytes_, static_cast<uint32_t>(crc));
  return *this;
}

Bytes CompressRows(const Bytes& rows, size_t row_bytes) {
  Bytes filtered;
  // Needs row_bytes above zero and rows.size() a multiple of it; otherwise the loop would not
  // advance, or the last copy would run past the end.
  for (size_t start = 0; start < rows.size(); start += row_bytes) {
    filtered.push_back(0);
    filtered.insert(filtered.end(), rows.begin() + start, rows.begin() + start + row_bytes);
  }
  // Goes in as the capacity of the buffer and comes back as the length actually written, which the
  // resize below trims to.
  uLongf size = compressBound(filtered.size());
  Bytes compressed(size);
  compress2(compressed.data(), &size, filtered.data(), filtered.size(), 9);
  compressed.resize(size);
  return compressed;
}

PngBuilder& PngBuilder::Idat(const Bytes& rows, size_t row_bytes) {
  return Chunk("IDAT", CompressRows(rows, row_bytes));
}

PngBuilder& PngBuilder::Actl(uint32_t num_frames, uint32_t num_plays) {
  Bytes data;
  AppendBE32(&data, num_frames);
  AppendBE32(&data, num_plays);
  return Chunk("acTL", data);
}

PngBuilder& PngBuilder::Fctl(uint32_t width, uint32_t height, uint32_t x0, uint32_t y0,
                             uint16_t delay_num, uint16_t delay_den, uint8_t dispose,
                             uint8_t blend) {
  Bytes data;
  // Fctl and Fdat draw on one counter, as APNG requires: Fctl, Idat, Fctl, Fdat are numbered 0,
  // none, 1, 2.
  AppendBE32(&data, sequence_++);
  AppendBE32(&data, width);
  AppendBE32(&data, height);
  AppendBE32(&data, x0);
  AppendBE32(&data, y0);
  AppendBE16(&data, delay_num);
  AppendBE16(&data, delay_den);
  data.push_back(dispose);
  data.push_back(blend);
  return Chunk("fcTL", data);
}

PngBuilder& PngBuilder::Fdat(const Bytes& rows, size_t row_bytes) {
  Bytes data;
  AppendBE32(&data, sequence_++);
  const Bytes compressed = CompressRows(rows, row_bytes);
  data.insert(data.end(), compressed.begin(), compressed.end());
  return Chunk("fdAT", data);
}

}  // namespace test
}  // namespace extras
}  // namespace jxl
