// The report of one JPEG XL file, built from the streaming decoder's events without decoding
// any pixels.
#pragma once

#include <cstdio>

namespace zellinfo {

// Reports the open file `file` on standard output (failures on standard error); true when the
// basic information was printed, even if the report ended early after it.
bool PrintBasicInfo(FILE* file, int verbose);

}  // namespace zellinfo
