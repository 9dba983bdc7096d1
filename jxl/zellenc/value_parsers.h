// Value parsers for the option types of zellenc that the shared framework does not bring: the
// tri-state override, floats, signed 64-bit integers and the repeatable "-x key=value" decoding
// hint. Each stores into its destination and returns true, or prints why on standard error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "jxl/base/override.h"
#include "jxl/extras/color_hints.h"

namespace jpegxl::tools {

// Exactly "0" (off) or "1" (on).
bool ParseOverride(const char* text, jxl::Override* value);
// strtol in base 0, the whole text; no range check beyond strtol's own limits. Empty text is 0.
bool ParseInt64(const char* text, int64_t* value);
// strtod rounded to float, the whole text. Empty text is 0.
bool ParseFloat(const char* text, float* value);
// As ParseFloat, and the value must be above 0.
bool ParseIntensityTarget(const char* text, float* value);
// As ParseFloat, and the value must be 0 or above.
bool ParsePhotonNoiseParameter(const char* text, float* value);

// Collects the decoding hints of the command line in their order. File-valued keys are read
// here: "icc_pathname" (stored as "icc"), "exif", "xmp" and "jumbf" ("-" reads standard input);
// "strip=K" records (K, "") as a request to leave metadata K out.
class ColorHintsProxy {
 public:
  bool operator()(const std::string& key, const std::string& value);

  jxl::extras::ColorHints target;
};

// Splits "key=value" at the first '=' and hands both parts to `proxy`.
template <typename Proxy>
bool ParseAndAppendKeyValue(const char* text, Proxy* proxy) {
  const char* equals = strchr(text, '=');
  if (equals == nullptr) {
    fprintf(stderr, "Expected argument as 'key=value' but received '%s'\n", text);
    return false;
  }
  return (*proxy)(std::string(text, equals - text), std::string(equals + 1));
}

}  // namespace jpegxl::tools
