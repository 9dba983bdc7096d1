// What one JPEG XL encode needs to know: the frame settings handed to the library in order, plus
// the fields that map onto dedicated encoder calls.
#pragma once

#include <jxl/encode.h>
#include <jxl/memory_manager.h>
#include <jxl/parallel_runner.h>
#include <jxl/stats.h>
#include <jxl/thread_parallel_runner.h>

#include <cstdint>
#include <vector>

namespace jxl {
namespace extras {

// One frame setting, applied from frame `frame_index` on.
struct JXLOption {
  JXLOption(JxlEncoderFrameSettingId id, int64_t val, uint64_t frame_index)
      : id(id), is_float(false), frame_index(frame_index) {
    value.i = val;
  }
  JXLOption(JxlEncoderFrameSettingId id, float val, uint64_t frame_index)
      : id(id), is_float(true), frame_index(frame_index) {
    value.f = val;
  }

  JxlEncoderFrameSettingId id;
  bool is_float;
  union {
    int64_t i;
    float f;
  } value;
  uint64_t frame_index;  // first frame the setting applies to
};

struct JXLCompressParams {
  // Applied in list order; keep it ordered by frame index so each option meets its frame.
  std::vector<JXLOption> options;
  float distance = 1.0f;  // 0 = mathematically lossless
  float alpha_distance = 0.0f;
  bool use_container = false;  // even when nothing needs it
  bool jpeg_store_metadata = true;  // transcoding: keep what rebuilds the exact JPEG bytes
  bool jpeg_strip_exif = false;
  bool jpeg_strip_xmp = false;
  bool jpeg_strip_jumbf = false;
  bool compress_boxes = true;  // Brotli for metadata boxes
  float intensity_target = 0.0f;  // 0 = leave the image's own value
  int32_t already_downsampled = 1;  // signalled size = pixel size * this
  int32_t upsampling_mode = -1;
  uint64_t override_bitdepth = 0;  // 0 = the image's own bits per sample
  int32_t codestream_level = -1;
  int32_t premultiply = -1;  // -1 keeps the image's flag
  int32_t strip_alpha = -1;  // -1 leaves the choice to the encoder
  JxlParallelRunner runner = JxlThreadParallelRunner;
  void* runner_opaque = nullptr;  // non-null: parallel work goes through `runner`
  const JxlMemoryManager* memory_manager = nullptr;
  JxlEncoderOutputProcessor output_processor = {nullptr, nullptr, nullptr, nullptr, nullptr};
  JxlDebugImageCallback debug_image = nullptr;
  void* debug_image_opaque = nullptr;
  JxlEncoderStats* stats = nullptr;
  bool allow_expert_options = false;

  // With an output processor the bytes leave through its callbacks instead of a byte list.
  bool HasOutputProcessor() const {
    return output_processor.get_buffer != nullptr && output_processor.release_buffer != nullptr &&
           output_processor.set_finalized_position != nullptr;
  }

  void AddOption(JxlEncoderFrameSettingId id, int64_t val, uint64_t frame_index = 0) {
    options.emplace_back(id, val, frame_index);
  }
  void AddFloatOption(JxlEncoderFrameSettingId id, float val, uint64_t frame_index = 0) {
    options.emplace_back(id, val, frame_index);
  }
};

}  // namespace extras
}  // namespace jxl
