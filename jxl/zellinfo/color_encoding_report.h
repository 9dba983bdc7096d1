// Prints a JPEG XL colour encoding, one field per line.
#pragma once

#include <jxl/color_encoding.h>

namespace zellinfo {

// Writes the colour space, white point, primaries (for RGB-like spaces only), transfer function
// and rendering intent to standard output, every line starting with `prefix`.
void PrintColorEncoding(const char* prefix, const JxlColorEncoding& encoding);

}  // namespace zellinfo
