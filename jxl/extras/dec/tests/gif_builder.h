// Writes GIF files byte by byte (with a plain LZW coder), so tests can set any disposal, offset,
// colour table and raster index, valid or not.
#pragma once

#include <cstdint>
#include <vector>

#include "jxl/extras/dec/tests/test_support.h"

namespace jxl {
namespace extras {
namespace test {

struct GifColor {
  uint8_t r, g, b;
};

struct GifImage {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;  // width * height raster indices
  int disposal = 0;
  int delay = 0;         // hundredths of a second
  int transparent = -1;  // transparent index, or -1
  bool control_block = true;
  std::vector<GifColor> local_map;  // empty: use the global one; size must be a power of two
};

// `global_map` empty means no global colour table; its size must be a power of two.
Bytes MakeGif(int screen_width, int screen_height, const std::vector<GifColor>& global_map,
              int background_index, const std::vector<GifImage>& images);

// A width x height image at (left, top) filled with one index.
GifImage SolidGifImage(int left, int top, int width, int height, uint8_t index, int disposal,
                       int delay = 10);

}  // namespace test
}  // namespace extras
}  // namespace jxl
