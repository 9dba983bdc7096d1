// One reader of the JPEG XL side's decoding dispatch on the fuzzer's bytes, followed, when it
// reads a small image, by the tiny effort-1 encode zellenc would run on it: a library failure on
// values the reader handed on (a colour encoding, a bit depth, a frame layout) is ours too.
#pragma once

#include <jxl/encode.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "jxl/base/size_constraints.h"
#include "jxl/base/span.h"
#include "jxl/base/status.h"
#include "jxl/extras/color_hints.h"
#include "jxl/extras/packed_image.h"
#include "jxl/zellenc/compress_params.h"
#include "jxl/zellenc/encode_jxl.h"
#include "jxl/zellenc/exif_tiff.h"
#include "jxl/zellenc/library_support.h"
#include "jxl/zellenc/strip_alpha.h"

namespace lumra::fuzz {

// Larger images only make the encode slower, not different.
constexpr uint64_t kMaxEncodedPixels = 64 * 64 * 8;

inline jxl::SizeConstraints ReaderLimits() {
  jxl::SizeConstraints limits;
  limits.max_xsize = kMaxDimension;
  limits.max_ysize = kMaxDimension;
  limits.max_pixels = kMaxPixels;
  return limits;
}

// zellenc's steps between reading and encoding that the default options take, then the encode;
// with `jpeg_bytes` the JPEG file is transcoded instead, as zellenc does by default.
inline void EncodeTiny(jxl::extras::PackedPixelFile* ppf, float distance,
                       const std::vector<uint8_t>* jpeg_bytes = nullptr) {
  uint64_t pixels = 0;
  for (const jxl::extras::PackedFrame& frame : ppf->frames) {
    pixels += uint64_t{frame.color.xsize} * frame.color.ysize * (1 + frame.extra_channels.size());
  }
  for (const jxl::extras::ChunkedPackedFrame& frame : ppf->chunked_frames) {
    pixels += uint64_t{frame.xsize} * frame.ysize;
  }
  if ((ppf->frames.empty() && ppf->chunked_frames.empty()) || pixels > kMaxEncodedPixels) return;
  if (const auto orientation = jxl::extras::ExifOrientation(ppf->metadata.exif)) {
    ppf->info.orientation = static_cast<JxlOrientation>(*orientation);
  }
  jxl::extras::JXLCompressParams params;
  params.distance = distance;
  params.AddOption(JXL_ENC_FRAME_SETTING_EFFORT, int64_t{1});
  if constexpr (!jxl::extras::kEncoderHasSettings40To42) {
    if (jpeg_bytes == nullptr && !jxl::extras::StripAlpha(params.strip_alpha, ppf)) return;
  }
  std::vector<uint8_t> compressed;
  (void)jxl::extras::EncodeImageJXL(params, *ppf, jpeg_bytes, &compressed);
}

template <typename Reader>
int FuzzReader(const uint8_t* data, size_t size, float distance, Reader read) {
  const jxl::SizeConstraints limits = ReaderLimits();
  jxl::extras::PackedPixelFile ppf;
  const jxl::extras::ColorHints no_hints;
  if (!read(jxl::Span<const uint8_t>(data, size), no_hints, &ppf, &limits)) return 0;
  EncodeTiny(&ppf, distance);
  return 0;
}

}  // namespace lumra::fuzz
