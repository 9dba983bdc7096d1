/*
 * Parses the bytes of a gain-map box and prints its version, sizes and, when present, its colour
 * encoding. The alternate ICC profile is stored compressed, so it is unpacked just to learn its
 * real size. A bundle that does not parse ends the report, while a bad profile merely drops the
 * ICC part.
 */
#include "jxl/zellinfo/gain_map_report.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jxl/compressed_icc.h>
#include <jxl/gain_map.h>

#include "jxl/zellinfo/color_encoding_report.h"

namespace zellinfo {
namespace {

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }  // the default memory manager's release
};

}  // namespace

void PrintGainMapBundle(const uint8_t* contents, size_t size) {
  JxlGainMapBundle bundle{};
  size_t bytes_read = 0;
  if (!JxlGainMapReadBundle(&bundle, contents, size, &bytes_read)) {
    fprintf(stderr, "Invalid gain map box found\n");
    return;
  }

  // The bundle's pointers lead into `contents`, which is why all of this happens here.
  std::unique_ptr<uint8_t, FreeDeleter> icc;
  size_t icc_size = 0;
  if (bundle.alt_icc_size != 0) {
    uint8_t* decoded = nullptr;
    // The null memory manager selects malloc and free, which is why FreeDeleter can release the
    // result.
    if (JxlICCProfileDecode(nullptr, bundle.alt_icc, bundle.alt_icc_size, &decoded, &icc_size)) {
      icc.reset(decoded);
    } else {
      // Releases whatever a failed decode left behind; free accepts null if nothing was allocated.
      free(decoded);
      fprintf(stderr, "Invalid gain map box found (ICC profile does not decompress)\n");
    }
  }

  printf("Gain map (jhgm) box: version = %u", static_cast<unsigned>(bundle.jhgm_version));
  if (icc) printf("  %zu-byte ICC profile\n", icc_size);
  printf("  %u-byte gain map, %u-byte metadata\n", bundle.gain_map_size,
         static_cast<unsigned>(bundle.gain_map_metadata_size));
  if (bundle.has_color_encoding) PrintColorEncoding("  ", bundle.color_encoding);
}

}  // namespace zellinfo
