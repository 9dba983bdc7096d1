/*
 * Serialises a GIF in stream order: screen header, global colour table, then for each image an
 * optional control block, a descriptor, an optional local table and LZW data, and at last the
 * trailer. MakeGif drives this and derives the LZW code size from whichever table applies to the
 * image. Field values are written without checks, which lets callers produce broken files on
 * purpose.
 */
#include "jxl/extras/dec/tests/gif_builder.h"

namespace jxl {
namespace extras {
namespace test {
namespace {

// Gives the size field of a colour table: 2 entries give 0, 4 give 1 and 256 give 7. Other counts
// round up, so 3 entries would announce a table of 4.
int TableBits(size_t entries) {  // entries = 2^(bits + 1)
  int bits = 0;
  while ((size_t{2} << bits) < entries) ++bits;
  return bits;
}

void AppendColorTable(Bytes* out, const std::vector<GifColor>& map) {
  for (const GifColor& c : map) out->insert(out->end(), {c.r, c.g, c.b});
}

// LZW with a clear code before every run of 2^m - 2 literals, so the code width never grows:
// valid for every decoder and simple enough to be obviously right.
Bytes EncodeLzw(const std::vector<uint8_t>& indices, int min_code_size) {
  const uint32_t clear = 1u << min_code_size;
  const uint32_t end = clear + 1;
  const int width = min_code_size + 1;
  // With a code size of 2, `clear` is 4, `end` is 5 and a run is 2 literals. A code size of 1
  // would make the run 0 and break the modulo below, hence the minimum of 2 in MakeGif.
  const size_t run = clear - 2;
  Bytes data;
  uint32_t buffer = 0;
  int bits = 0;
  // Codes are packed from the low bit up. They are not masked, so an index must stay below `clear`
  // or it turns into a control code or spills into the next code.
  auto emit = [&](uint32_t code) {
    buffer |= code << bits;
    bits += width;
    while (bits >= 8) {
      data.push_back(buffer & 0xFF);
      buffer >>= 8;
      bits -= 8;
    }
  };
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % run == 0) emit(clear);
    emit(indices[i]);
  }
  emit(end);
  if (bits > 0) data.push_back(buffer & 0xFF);
  Bytes blocks;
  blocks.push_back(static_cast<uint8_t>(min_code_size));
  // Data is cut into sub-blocks of at most 255 bytes, each after its length: 300 bytes become
  // blocks of 255 and 45, and a zero length then ends the chain.
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t n = std::min<size_t>(255, data.size() - i);
    blocks.push_back(static_cast<uint8_t>(n));
    blocks.insert(blocks.end(), data.begin() + i, data.begin() + i + n);
  }
  blocks.push_back(0);
  return blocks;
}

}  // namespace

Bytes MakeGif(int screen_width, int screen_height, const std::vector<GifColor>& global_map,
              int background_index, const std::vector<GifImage>& images) {
  Bytes out = ToBytes("GIF89a");
  AppendLE16(&out, screen_width);
  AppendLE16(&out, screen_height);
  const int global_bits = global_map.empty() ? 0 : TableBits(global_map.size());
  out.push_back(global_map.empty() ? 0x70 : 0xF0 | global_bits);
  out.push_back(static_cast<uint8_t>(background_index));
  out.push_back(0);
  AppendColorTable(&out, global_map);
  for (const GifImage& image : images) {
    if (image.control_block) {
      out.insert(out.end(), {0x21, 0xF9, 0x04});
      // Disposal sits above the transparency flag: disposal 1 with a transparent index gives (1 <<
      // 2) | 1 = 5.
      out.push_back(static_cast<uint8_t>((image.disposal << 2) | (image.transparent >= 0 ? 1 : 0)));
      AppendLE16(&out, image.delay);
      out.push_back(static_cast<uint8_t>(image.transparent >= 0 ? image.transparent : 0));
      out.push_back(0);
    }
    out.push_back(0x2C);
    AppendLE16(&out, image.left);
    AppendLE16(&out, image.top);
    AppendLE16(&out, image.width);
    AppendLE16(&out, image.height);
    const int local_bits = image.local_map.empty() ? 0 : TableBits(image.local_map.size());
    out.push_back(image.local_map.empty() ? 0 : 0x80 | local_bits);
    AppendColorTable(&out, image.local_map);
    // The size field is one less than the index width, so 4 colours have field 1 and need 2 bits.
    const int map_bits = (image.local_map.empty() ? global_bits : local_bits) + 1;
    const Bytes lzw = EncodeLzw(image.indices, std::max(2, map_bits));
    out.insert(out.end(), lzw.begin(), lzw.end());
  }
  out.push_back(0x3B);
  return out;
}

GifImage SolidGifImage(int left, int top, int width, int height, uint8_t index, int disposal,
                       int delay) {
  GifImage image;
  image.left = left;
  image.top = top;
  image.width = width;
  image.height = height;
  image.indices.assign(size_t(width) * height, index);
  image.disposal = disposal;
  image.delay = delay;
  return image;
}

}  // namespace test
}  // namespace extras
}  // namespace jxl
