/*
 * Converts option texts with the C library, stores the result and reports unreadable text on
 * standard error. The two bounded parsers build on ParseFloat and add a range check that prints
 * nothing. The hint collector reads files at once, so its entries hold contents and not paths.
 */
#include "jxl/zellenc/value_parsers.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "jxl/tools/file_io.h"

namespace jpegxl::tools {
namespace {

// The double rounded to float; values beyond the float range become infinities rather than an
// undefined conversion.
float ToFloat(double value) {
  // A NaN fails both comparisons and passes through the cast as NaN.
  if (value > FLT_MAX) return HUGE_VALF;
  if (value < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(value);
}

}  // namespace

bool ParseOverride(const char* text, jxl::Override* value) {
  if (strcmp(text, "1") == 0) {
    *value = jxl::Override::kOn;
    return true;
  }
  if (strcmp(text, "0") == 0) {
    *value = jxl::Override::kOff;
    return true;
  }
  fprintf(stderr, "Invalid flag, %s must be 0 or 1\n", text);
  return false;
}

bool ParseInt64(const char* text, int64_t* value) {
  char* end = nullptr;
  *value = static_cast<int64_t>(strtol(text, &end, 0));
  // `end` marks the first unread character, so "12px" is refused at 'p' although 12 is already
  // stored. Empty text leaves `end` on the terminator and counts as 0.
  if (end != nullptr && *end == '\0') return true;
  fprintf(stderr, "Unable to interpret as signed integer: %s.\n", text);
  return false;
}

bool ParseFloat(const char* text, float* value) {
  char* end = nullptr;
  *value = ToFloat(strtod(text, &end));
  if (end != nullptr && *end == '\0') return true;
  fprintf(stderr, "Unable to interpret as float: %s.\n", text);
  return false;
}

bool ParseIntensityTarget(const char* text, float* value) {
  // A refused value has still been written to the destination. NaN is refused as well, since it
  // compares false.
  return ParseFloat(text, value) && *value > 0;
}

bool ParsePhotonNoiseParameter(const char* text, float* value) {
  return ParseFloat(text, value) && *value >= 0;
}

bool ColorHintsProxy::operator()(const std::string& key, const std::string& value) {
  if (key == "icc_pathname" || key == "exif" || key == "xmp" || key == "jumbf") {
    std::vector<uint8_t> contents;
    // Returning before Add leaves the list unchanged when the read fails.
    if (!ReadWholeFile(value, &contents)) return false;
    target.Add(key == "icc_pathname" ? "icc" : key, std::string(contents.begin(), contents.end()));
    return true;
  }
  if (key == "strip") {
    target.Add(value, "");
    return true;
  }
  target.Add(key, value);
  return true;
}

}  // namespace jpegxl::tools
