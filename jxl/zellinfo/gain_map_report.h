// The report of a gain-map ("jhgm") box's contents.
//
// Reading the bundle takes JxlGainMapReadBundle and JxlICCProfileDecode; some libjxl builds
// declare them without exporting them. The build checks for them and defines
// ZELLINFO_READS_GAIN_MAP_BUNDLES to 1 when they link; otherwise a "jhgm" box gets only the lines
// every box gets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zellinfo {

#if ZELLINFO_READS_GAIN_MAP_BUNDLES
inline constexpr bool kCanReadGainMapBundles = true;
#else
inline constexpr bool kCanReadGainMapBundles = false;
#endif

// Parses the box contents and prints the bundle's version, ICC size, gain-map and metadata sizes
// and colour encoding. Reads `contents` in place: the caller keeps it alive until this returns.
void PrintGainMapBundle(const uint8_t* contents, size_t size);

}  // namespace zellinfo
