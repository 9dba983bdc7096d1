// The frame and layer lines, and the animation length that sums their durations.
#pragma once

#include <cstdint>

#include <jxl/codestream_header.h>
#include <jxl/decode.h>

namespace zellinfo {

class FrameReport {
 public:
  // At a frame event: prints the frame's line. False (with a message) when the frame header or
  // name cannot be read, which ends the file's report.
  bool OnFrame(JxlDecoder* decoder, const JxlBasicInfo& info);

  // After the last event: the animation's length, for files that have an animation.
  void PrintAnimationLength(const JxlBasicInfo& info) const;

 private:
  int32_t frames_printed_ = 0;
  float total_duration_ms_ = 0.f;
};

}  // namespace zellinfo
