/*
 * Keeps one constant table per progressive level, in jpeglib's own scan layout, and returns a
 * pointer and length for the requested one. Within a table order matters: a component's DC scan
 * (Ss = 0) precedes its AC scans, and a refinement scan continues at the bit where the previous
 * one stopped, so its Ah equals the earlier Al. AC scans name a single component, as the JPEG
 * standard requires.
 */
#include "jxl/extras/enc/jpg_scan_scripts.h"

#include <iterator>

namespace jxl::extras {
namespace {

// {components in scan, {component indices}, Ss, Se, Ah, Al}
constexpr jpeg_scan_info kScanScript1[] = {
    {1, {0}, 0, 0, 0, 0}, {1, {1}, 0, 0, 0, 0},  {1, {2}, 0, 0, 0, 0},  {1, {0}, 1, 8, 0, 0},
    {1, {0}, 9, 63, 0, 0}, {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0},
};
// Component 0 is sent without its lowest AC bit, which the 1..63 scan with Ah 1, Al 0 adds later.
constexpr jpeg_scan_info kScanScript2[] = {
    {1, {0}, 0, 0, 0, 0},  {1, {1}, 0, 0, 0, 0},  {1, {2}, 0, 0, 0, 0},  {1, {0}, 1, 2, 0, 1},
    {1, {0}, 3, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}, {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0},
};
constexpr jpeg_scan_info kScanScript3[] = {
    {1, {0}, 0, 0, 0, 0},  {1, {1}, 0, 0, 0, 0},  {1, {2}, 0, 0, 0, 0},  {1, {0}, 1, 63, 0, 2},
    {1, {0}, 1, 63, 2, 1}, {1, {0}, 1, 63, 1, 0}, {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0},
};
// Here DC is split as well: the first scan holds back one bit for all three components and the
// seventh supplies it.
constexpr jpeg_scan_info kScanScript4[] = {
    {3, {0, 1, 2}, 0, 0, 0, 1}, {1, {0}, 1, 5, 0, 2},  {1, {2}, 1, 63, 0, 1},
    {1, {1}, 1, 63, 0, 1},      {1, {0}, 6, 63, 0, 2}, {1, {0}, 1, 63, 2, 1},
    {3, {0, 1, 2}, 0, 0, 1, 0}, {1, {2}, 1, 63, 1, 0}, {1, {1}, 1, 63, 1, 0},
    {1, {0}, 1, 63, 1, 0},
};
constexpr jpeg_scan_info kScanScript5[] = {
    {3, {0, 1, 2}, 0, 0, 0, 1}, {1, {0}, 1, 5, 0, 2},  {1, {1}, 1, 5, 0, 2},
    {1, {2}, 1, 5, 0, 2},       {1, {1}, 6, 63, 0, 2}, {1, {2}, 6, 63, 0, 2},
    {1, {0}, 6, 63, 0, 2},      {1, {0}, 1, 63, 2, 1}, {1, {1}, 1, 63, 2, 1},
    {1, {2}, 1, 63, 2, 1},      {3, {0, 1, 2}, 0, 0, 1, 0}, {1, {0}, 1, 63, 1, 0},
    {1, {1}, 1, 63, 1, 0},      {1, {2}, 1, 63, 1, 0},
};
constexpr jpeg_scan_info kScanScript6[] = {
    {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 2, 0, 0},  {1, {1}, 1, 2, 0, 0},
    {1, {2}, 1, 2, 0, 0},       {1, {0}, 3, 63, 0, 2}, {1, {1}, 3, 63, 0, 2},
    {1, {2}, 3, 63, 0, 2},      {1, {0}, 3, 63, 2, 1}, {1, {1}, 3, 63, 2, 1},
    {1, {2}, 3, 63, 2, 1},      {1, {0}, 3, 63, 1, 0}, {1, {1}, 3, 63, 1, 0},
    {1, {2}, 3, 63, 1, 0},
};

// N is deduced from the array, so the count follows when a table gains or loses a scan.
template <size_t N>
constexpr ScanScript Script(const jpeg_scan_info (&scans)[N]) {
  return {scans, N};
}

}  // namespace

ScanScript ProgressiveScanScript(int level) {
  switch (level) {
    case 1: return Script(kScanScript1);
    case 2: return Script(kScanScript2);
    case 3: return Script(kScanScript3);
    case 4: return Script(kScanScript4);
    case 5: return Script(kScanScript5);
    case 6: return Script(kScanScript6);
    default: return {nullptr, 0};
  }
}

}  // namespace jxl::extras
