/*
 * Builds a JPEG in memory through one pass of the libjpeg compressor: settings first, then marker
 * segments, then generated rows, then the finished bytes copied into the returned value. The same
 * recipe gives the same pixels, as each sample depends only on its position. A separate helper
 * lays out the data of one ICC marker, which callers put in the recipe's marker list.
 */
#include "jxl/extras/dec/tests/jpeg_builder.h"

#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>

namespace jxl {
namespace extras {
namespace test {

Bytes MakeJpeg(const JpegRecipe& recipe) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and enlarges this buffer itself, so the pointer and size hold the final file
  // only after jpeg_finish_compress, and the caller must free it.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = recipe.width;
  cinfo.image_height = recipe.height;
  cinfo.input_components = recipe.components;
  cinfo.in_color_space = recipe.components == 1 ? JCS_GRAYSCALE
                         : recipe.components == 3 ? JCS_RGB
                                                : JCS_CMYK;
  cinfo.data_precision = recipe.precision;
  // Needs the input colour space set above, and resets the coding parameters, so quality,
  // arithmetic coding and progression must come after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  cinfo.arith_code = recipe.arithmetic ? TRUE : FALSE;
  if (recipe.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline.
  for (const JpegMarker& marker : recipe.markers) {
    jpeg_write_marker(&cinfo, marker.code, marker.data.data(), marker.data.size());
  }
  const size_t row_samples = size_t(recipe.width) * recipe.components;
  if (recipe.precision == 12) {
    std::vector<J12SAMPLE> row(row_samples);
    for (int y = 0; y < recipe.height; ++y) {
      for (size_t i = 0; i < row_samples; ++i) {
        // The modulo keeps samples within 12 bits: i = 50, y = 0 gives 4850 % 4096 = 754.
        row[i] = static_cast<J12SAMPLE>((i * 97 + y * 131) % 4096);
      }
      J12SAMPROW rows[1] = {row.data()};
      jpeg12_write_scanlines(&cinfo, rows, 1);
    }
  } else {
    std::vector<JSAMPLE> row(row_samples);
    for (int y = 0; y < recipe.height; ++y) {
      for (size_t i = 0; i < row_samples; ++i) {
        row[i] = static_cast<JSAMPLE>((i * 29 + y * 17) % 256);
      }
      JSAMPROW rows[1] = {row.data()};
      jpeg_write_scanlines(&cinfo, rows, 1);
    }
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  free(buffer);
  return out;
}

Bytes IccSegment(int sequence, int count, const Bytes& payload) {
  Bytes data = ToBytes("ICC_PROFILE");
  data.push_back(0);
  // Number and count take one byte each, and neither is checked, so tests can build inconsistent
  // segments.
  data.push_back(static_cast<uint8_t>(sequence));
  data.push_back(static_cast<uint8_t>(count));
  data.insert(data.end(), payload.begin(), payload.end());
  return data;
}

}  // namespace test
}  // namespace extras
}  // namespace jxl
