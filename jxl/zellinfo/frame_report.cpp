/*
 * Prints a line for a frame or layer and keeps a running sum of durations, which
 * PrintAnimationLength turns into the closing total. OnFrame needs the basic info already filled
 * in, because tick lengths and the animation flag come from there.
 */
#include "jxl/zellinfo/frame_report.h"

#include <cstdio>
#include <vector>

namespace zellinfo {

bool FrameReport::OnFrame(JxlDecoder* decoder, const JxlBasicInfo& info) {
  JxlFrameHeader header;
  if (JxlDecoderGetFrameHeader(decoder, &header) != JXL_DEC_SUCCESS) {
    fprintf(stderr, "JxlDecoderGetFrameHeader failed\n");
    return false;
  }

  // A frame with no duration is shown as a layer, since it is not displayed for any time of its
  // own.
  if (header.duration != 0) {
    printf("Frame: ");
  } else if (header.is_last && frames_printed_ == 0 && header.name_length == 0) {
    return true;  // a plain still image: its one frame needs no line
  } else {
    printf("Layer: ");
  }

  if (header.layer_info.have_crop) {
    printf("%ux%u at position (%i,%i)", header.layer_info.xsize, header.layer_info.ysize,
           header.layer_info.crop_x0, header.layer_info.crop_y0);
  } else {
    printf("Full image size");
  }

  if (info.have_animation) {
    // Durations are in ticks, and the tick rate is a fraction: 5 ticks at 10/1 per second give 5 *
    // 1000 * 1 / 10 = 500 ms. The float factor comes early, so no integer division takes place.
    const float duration_ms = header.duration * 1000.f * info.animation.tps_denominator /
                              info.animation.tps_numerator;
    total_duration_ms_ += duration_ms;
    printf(", duration: %.1f ms", duration_ms);
    if (info.animation.have_timecodes) printf(", time code: %X", header.timecode);
  }

  if (header.name_length != 0) {
    // Sized in size_t: the length comes from the file.
    std::vector<char> name(static_cast<size_t>(header.name_length) + 1, '\0');
    if (JxlDecoderGetFrameName(decoder, name.data(), name.size()) != JXL_DEC_SUCCESS) {
      fprintf(stderr, "JxlDecoderGetFrameName failed\n");
      return false;
    }
    printf(", name: \"%s\"", name.data());
  }

  ++frames_printed_;
  printf("\n");
  return true;
}

void FrameReport::PrintAnimationLength(const JxlBasicInfo& info) const {
  if (!info.have_animation) return;
  float total_ms = total_duration_ms_;
  // Zero loops means endless, so the length of a single pass is kept; 1200 ms played 3 times
  // prints 3.600 seconds.
  if (info.animation.num_loops > 1) total_ms *= info.animation.num_loops;
  printf("Animation length: %.3f seconds%s\n", total_ms * 0.001f,
         info.animation.num_loops == 0 ? " (looping)" : "");
}

}  // namespace zellinfo
