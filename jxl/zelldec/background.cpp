#include "jxl/zelldec/background.h"

#include <cstdint>
#include <cstdlib>

namespace jpegxl::tools {

bool ParseBackgroundColor(const std::string& text, float rgb[3]) {
  if (text == "black" || text == "white") {
    const float v = text == "white" ? 1.0f : 0.0f;
    rgb[0] = rgb[1] = rgb[2] = v;
    return true;
  }
  if (text.size() != 7 || text[0] != '#') return false;
  // strtol's reading of base 16: blanks and a sign may lead, the first non-digit ends the number.
  const char* digits = text.c_str() + 1;
  char* end = nullptr;
  const long value = strtol(digits, &end, 16);
  if (end == digits) return false;
  const uint32_t bits = static_cast<uint32_t>(value);
  rgb[0] = static_cast<float>((bits >> 16) & 0xFF) * (1.0f / 255);
  rgb[1] = static_cast<float>((bits >> 8) & 0xFF) * (1.0f / 255);
  rgb[2] = static_cast<float>(bits & 0xFF) * (1.0f / 255);
  return true;
}

}  // namespace jpegxl::tools
