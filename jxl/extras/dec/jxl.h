// Decoding a JPEG XL file held in memory into a packed pixel file, or back into the JPEG file it
// was transcoded from.
#pragma once

#include <jxl/memory_manager.h>
#include <jxl/parallel_runner.h>
#include <jxl/types.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "jxl/base/size_constraints.h"
#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

struct JXLDecompressParams {
  // Formats the caller can use; empty asks for metadata only (no pixels).
  std::vector<JxlPixelFormat> accepted_formats;
  // A textual colour description to convert the output into; empty keeps the image's own.
  std::string color_space;
  // Used as color_space for CMYK images (a Black extra channel) when color_space is empty.
  std::string cmyk_fallback_color_space;
  float display_nits = 0.0f;  // above 0: the desired intensity target
  bool render_spotcolors = true;
  bool keep_orientation = false;  // leave pixels (and Exif) in stored orientation
  bool coalescing = true;         // compose layers into full frames
  JxlParallelRunner runner = nullptr;
  void* runner_opaque = nullptr;  // the runner is attached only when this is set
  JxlMemoryManager* memory_manager = nullptr;
  bool allow_partial_input = false;  // decode a truncated file as far as it goes
  uint32_t max_passes = std::numeric_limits<uint32_t>::max();  // all passes
  size_t max_downsampling = 1;
  bool use_image_callback = true;  // copy pixels through a callback instead of a preset buffer
  bool unpremultiply_alpha = false;
  JxlBitDepth output_bitdepth = {JXL_BIT_DEPTH_FROM_PIXEL_FORMAT, 0, 0};
};

// Prints a one-line reason on standard error and returns false on failure; a non-JPEG XL input,
// the cumulative pixel limit and a missing JPEG reconstruction fail silently. With jpeg_bytes the
// transcoded JPEG file is rebuilt into it instead of decoding pixels. *decoded_bytes receives the
// number of input bytes consumed.
bool DecodeImageJXL(const uint8_t* bytes, size_t bytes_size, const JXLDecompressParams& params,
                    size_t* decoded_bytes, PackedPixelFile* ppf,
                    std::vector<uint8_t>* jpeg_bytes = nullptr,
                    const SizeConstraints* constraints = nullptr);

}  // namespace extras
}  // namespace jxl
