/*
 * Turns the running encoder's packed version number into text for messages: 13002 is split into 0,
 * 13 and 2.
 */
#include "jxl/zellenc/library_support.h"

#include <cstdint>
#include <cstdio>

namespace jxl {
namespace extras {

std::string EncoderVersionText() {
  const uint32_t version = JxlEncoderVersion();
  char text[40];
  snprintf(text, sizeof text, "%u.%u.%u", version / 1000000, (version / 1000) % 1000,
           version % 1000);
  return text;
}

}  // namespace extras
}  // namespace jxl
