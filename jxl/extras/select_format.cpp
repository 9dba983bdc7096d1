#include "jxl/extras/select_format.h"

#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

Status SelectFormat(const std::vector<JxlPixelFormat>& accepted_formats, const JxlBasicInfo& info,
                    JxlPixelFormat* format) {
  const size_t bits = info.bits_per_sample;
  const bool has_alpha = info.alpha_bits != 0;
  bool found = false;
  // First keep the alpha interleaved; only when no format allows that, drop it.
  for (const bool keep_alpha : {true, false}) {
    if (!keep_alpha && !has_alpha) break;
    // The file's own colour channel count; grey may also be widened to RGB.
    for (const bool widen_gray : {false, true}) {
      if (found || (widen_gray && info.num_color_channels != 1)) break;
      const uint32_t color_channels = widen_gray ? 3 : info.num_color_channels;
      const uint32_t wanted = color_channels + (keep_alpha && has_alpha ? 1 : 0);
      size_t chosen_depth = 0;
      for (const JxlPixelFormat& candidate : accepted_formats) {
        if (candidate.num_channels != wanted) continue;
        JXL_RETURN_IF_ERROR(PackedImage::ValidateDataType(candidate.data_type));
        const size_t depth = PackedImage::BitsPerChannel(candidate.data_type);
        // A shallower format that is still deep enough, or a deeper one while the chosen one
        // is too shallow.
        if ((bits <= depth && depth < chosen_depth) ||
            (chosen_depth < depth && chosen_depth < bits)) {
          *format = candidate;
          chosen_depth = depth;
          found = true;
        }
      }
    }
  }
  return found ? OkStatus() : JXL_FAILURE("no accepted format fits");
}

}  // namespace extras
}  // namespace jxl
