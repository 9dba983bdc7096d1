// Stands in for the gain-map bundle report where libjxl cannot read bundles; it is never reached,
// because no "jhgm" contents are collected in such a build.
#include "jxl/zellinfo/gain_map_report.h"

namespace zellinfo {

void PrintGainMapBundle(const uint8_t*, size_t) {}

}  // namespace zellinfo
