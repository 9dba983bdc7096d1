/*
 * Turns numeric codes from a JPEG XL header into display text through constant tables indexed by
 * the code. The colour-encoding functions share one lookup that gives "ERROR" for a gap or a value
 * past the end; extra-channel types and orientations do their own range checks, with other results
 * when these fail. The returned pointers refer to string literals, so callers must not free them.
 */
#include "jxl/zellinfo/names.h"

#include <array>
#include <cstddef>

namespace zellinfo {
namespace {

constexpr const char* kError = "ERROR";

// Looks `value` up in a table indexed by the enumeration value; a gap is nullptr.
template <size_t N>
const char* Lookup(const std::array<const char*, N>& table, uint32_t value) {
  // The range test comes first so that the table is not read past its end. An empty string is not
  // a gap: transfer function 14 returns "" while 12 returns kError.
  if (value >= N || table[value] == nullptr) return kError;
  return table[value];
}

}  // namespace

const char* ExtraChannelTypeName(uint32_t type) {
  static constexpr std::array<const char*, 17> kNames = {
      "Alpha",     "Depth",     "Spotcolor", "Selection", "Black",     "CFA",
      "Thermal",   "Reserved0", "Reserved1", "Reserved2", "Reserved3", "Reserved4",
      "Reserved5", "Reserved6", "Reserved7", "Unknown",   "Optional"};
  // Entries are positional, so 7 gives "Reserved0" and 16 gives "Optional"; 17 is the first value
  // to get the hint.
  if (type >= kNames.size()) return "Unknown, please update your libjxl";
  return kNames[type];
}

const char* OrientationName(uint32_t orientation) {
  static constexpr std::array<const char*, 8> kNames = {
      "Normal",     "Flipped horizontally", "Upside down",     "Flipped vertically",
      "Transposed", "90 degrees clockwise", "Anti-Transposed", "90 degrees counter-clockwise"};
  // Values start at 1, hence the shift below: 8 reads entry 7. Zero must be refused here, since 0
  // - 1 would wrap to a huge unsigned index.
  if (orientation < 1 || orientation > kNames.size()) return nullptr;
  return kNames[orientation - 1];
}

const char* ColorSpaceName(uint32_t color_space) {
  static constexpr std::array<const char*, 4> kNames = {"RGB", "Grayscale", "XYB", "Unknown"};
  return Lookup(kNames, color_space);
}

const char* WhitePointName(uint32_t white_point) {
  static constexpr std::array<const char*, 12> kNames = {
      nullptr, "D65", "Custom", nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, "E",    "P3"};
  return Lookup(kNames, white_point);
}

const char* PrimariesName(uint32_t primaries) {
  static constexpr std::array<const char*, 12> kNames = {
      nullptr, "sRGB",   "Custom", nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, "Rec.2100", nullptr, "P3"};
  return Lookup(kNames, primaries);
}

const char* TransferFunctionName(uint32_t transfer_function) {
  // 14 and 15 have no name of their own and print as empty text.
  static constexpr std::array<const char*, 19> kNames = {
      nullptr, "709",     "Unknown", nullptr, nullptr, nullptr, nullptr, nullptr, "Linear", nullptr,
      nullptr, nullptr,   nullptr, "sRGB",  "",      "",      "PQ",    "DCI",   "HLG"};
  return Lookup(kNames, transfer_function);
}

const char* RenderingIntentName(uint32_t rendering_intent) {
  static constexpr std::array<const char*, 4> kNames = {"Perceptual", "Relative", "Saturation",
                                                        "Absolute"};
  return Lookup(kNames, rendering_intent);
}

}  // namespace zellinfo
