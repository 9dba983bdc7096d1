// The container box lines; the contents of a gain-map ("jhgm") box are collected and reported
// when this build's libjxl can read gain-map bundles.
#pragma once

#include <cstdint>
#include <vector>

#include <jxl/decode.h>

namespace zellinfo {

class BoxReport {
 public:
  void OnBox(JxlDecoder* decoder, int verbose);
  // The decoder filled the box buffer and has more of the box to give.
  void OnNeedMoreOutput(JxlDecoder* decoder);
  void OnBoxComplete(JxlDecoder* decoder);

 private:
  static constexpr size_t kBufferStep = 2048;

  JxlBoxType type_ = {0, 0, 0, 0};
  std::vector<uint8_t> contents_;  // of the current "jhgm" box
};

}  // namespace zellinfo
