// Collects the metadata boxes (Exif, IPTC, JUMBF, gain map, XMP) a JPEG XL decoder hands out into
// the packed pixel file, growing each target in 64 KiB steps.
#pragma once

#include <jxl/decode.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

class BoxCollector {
 public:
  // Decompressed boxes have no size of their own to check, so one box may hold at most
  // max_box_size bytes.
  static constexpr size_t kDefaultMaxBoxSize = size_t{1} << 30;
  static constexpr size_t kGrowthStep = 65536;

  BoxCollector(JxlDecoder* decoder, PackedMetadata* metadata,
               size_t max_box_size = kDefaultMaxBoxSize)
      : decoder_(decoder), metadata_(metadata), max_box_size_(max_box_size) {}

  // Each step prints its reason and returns false on failure.
  // A new box: closes the open target, then offers the decoder a buffer when the box's type is
  // one we keep (a later box of a type replaces an earlier one).
  bool StartBox();
  // The decoder filled what it was offered: grows the open target.
  bool Grow();
  // Cuts the open target to what the decoder wrote; nothing is open afterwards.
  void Close();

  bool has_target() const { return target_ != nullptr; }

 private:
  bool Offer();  // appends one growth step and offers everything past what is used

  JxlDecoder* decoder_;
  PackedMetadata* metadata_;
  size_t max_box_size_;
  std::vector<uint8_t>* target_ = nullptr;
  size_t used_ = 0;
  size_t offered_ = 0;
};

}  // namespace extras
}  // namespace jxl
