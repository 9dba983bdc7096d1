// The rules libultrahdr's decoder applies to gain-map metadata. From raw inputs the encoder
// computes part of the metadata itself and does not check it against what the options set, so an
// encode can store values its own decoder then refuses.
#include <cmath>
#include <cstdio>
#include <string>

#include "gainpair/gainpair_input.h"

namespace {

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

}  // namespace

std::string GainMapMetadataFault(const uhdr_gainmap_metadata& metadata) {
  const struct {
    const char* name;
    const float* values;
    int count;
  } fields[] = {
      {"content boost max", metadata.max_content_boost, 3},
      {"content boost min", metadata.min_content_boost, 3},
      {"gamma", metadata.gamma, 3},
      {"offset sdr", metadata.offset_sdr, 3},
      {"offset hdr", metadata.offset_hdr, 3},
      {"hdr capacity min", &metadata.hdr_capacity_min, 1},
      {"hdr capacity max", &metadata.hdr_capacity_max, 1},
  };
  // Finite first: a comparison with NaN would let any value through.
  for (const auto& field : fields) {
    for (int i = 0; i < field.count; ++i) {
      if (!std::isfinite(field.values[i])) {
        return std::string(field.name) + " " + Number(field.values[i]) + " is not finite";
      }
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (metadata.max_content_boost[i] < metadata.min_content_boost[i]) {
      return "content boost max " + Number(metadata.max_content_boost[i]) +
             " is below content boost min " + Number(metadata.min_content_boost[i]);
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (!(metadata.gamma[i] > 0.0f)) return "gamma " + Number(metadata.gamma[i]) + " is not above 0";
  }
  if (!(metadata.hdr_capacity_max > metadata.hdr_capacity_min)) {
    return "hdr capacity max " + Number(metadata.hdr_capacity_max) +
           " is not above hdr capacity min " + Number(metadata.hdr_capacity_min);
  }
  return "";
}
