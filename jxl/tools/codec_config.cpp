/*
 * Builds the banner text in a fixed order: library version, tools version, processor targets in
 * brackets, compiler in braces. The target list holds what is both built in and supported by this
 * processor, with the target highway dispatches to set between underscores.
 */
#include "jxl/tools/codec_config.h"

#include <hwy/per_target.h>
#include <hwy/targets.h>

#include <cstdio>
#include <cstring>

namespace jpegxl::tools {

namespace {

// The targets the programs are built for; highway's bit order puts the best one first.
constexpr int64_t kCompiledTargets = HWY_AVX2 | HWY_SSE4 | HWY_SSE2;

std::string CompilerDescription() {
  char text[64];
#if defined(__clang__)
  snprintf(text, sizeof(text), "Clang %d.%d.%d", __clang_major__, __clang_minor__,
           __clang_patchlevel__);
#elif defined(__GNUC__)
  snprintf(text, sizeof(text), "GCC %d.%d", __GNUC__, __GNUC_MINOR__);
#else
  snprintf(text, sizeof(text), "unknown compiler");
#endif
  return text;
}

}  // namespace

std::string CodecConfigString(uint32_t lib_version) {
  std::string config;
  if (lib_version != 0) {
    char version[20];
    // The packed number is split by thousands: 11001 gives 0, 11 and 1, so "v0.11.1 ".
    snprintf(version, sizeof(version), "v%d.%d.%d ", static_cast<int>(lib_version / 1000000),
             static_cast<int>((lib_version / 1000) % 1000), static_cast<int>(lib_version % 1000));
    config += version;
  }
  if (strcmp(kJpegxlVersion, "(unknown)") != 0) {
    config += kJpegxlVersion;
    config += ' ';
  }
  config += '[';
  const int64_t dispatched = hwy::DispatchedTarget();
  const int64_t listed = kCompiledTargets & hwy::SupportedTargets();
  bool dispatched_listed = false;
  // Going up from bit 0 lists the best target first; stopping before bit 63 keeps the shift out of
  // the sign bit.
  for (int bit = 0; bit < 63; ++bit) {
    const int64_t target = int64_t{1} << bit;
    if ((listed & target) == 0) continue;
    if (target == dispatched) {
      dispatched_listed = true;
      config += std::string("_") + hwy::TargetName(target) + "_,";
    } else {
      config += std::string(hwy::TargetName(target)) + ",";
    }
  }
  if (listed == 0) {
    config += "no targets found,";
  } else if (!dispatched_listed) {
    config += std::string("unsupported but chosen: ") + hwy::TargetName(dispatched) + ",";
  }
  // Each path above ends its last entry with a comma, so exactly one character has to go.
  config.pop_back();
  config += "] {" + CompilerDescription() + "}";
  return config;
}

}  // namespace jpegxl::tools
