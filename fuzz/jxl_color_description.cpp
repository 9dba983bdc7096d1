// Textual colour descriptions ("RGB_D65_SRG_Rel_SRG", the aliases), as --color_space gives them.
#include <jxl/color_encoding.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "jxl/extras/color_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JxlColorEncoding encoding = {};
  (void)jxl::ParseDescription(std::string(reinterpret_cast<const char*>(data), size), &encoding);
  return 0;
}
