/*
 * Gathers the metadata boxes a decoder reports into per-type byte buffers. StartBox picks the
 * buffer, Grow extends it when the decoder needs more room, and Close trims it to the bytes
 * written. All three share target_, which is null while no box is being kept.
 */
#include "jxl/extras/box_collector.h"

#include <cstdio>
#include <cstring>

namespace jxl {
namespace extras {

bool BoxCollector::StartBox() {
  // Finishes the previous box and leaves target_ null, so a skipped type has no target.
  Close();
  JxlBoxType type;
  // JXL_TRUE asks for the type inside a compressed box, so such boxes match the same names.
  if (JxlDecoderGetBoxType(decoder_, type, JXL_TRUE) != JXL_DEC_SUCCESS) {
    std::fprintf(stderr, "JxlDecoderGetBoxType failed\n");
    return false;
  }
  if (std::memcmp(type, "Exif", 4) == 0) {
    target_ = &metadata_->exif;
  } else if (std::memcmp(type, "iptc", 4) == 0) {
    target_ = &metadata_->iptc;
  } else if (std::memcmp(type, "jumb", 4) == 0) {
    target_ = &metadata_->jumbf;
  } else if (std::memcmp(type, "jhgm", 4) == 0) {
    target_ = &metadata_->jhgm;
  } else if (std::memcmp(type, "xml ", 4) == 0) {
    target_ = &metadata_->xmp;
  } else {
    return true;  // not kept: the decoder skips it
  }
  // The new box overwrites whatever an earlier box of this type left.
  target_->clear();
  used_ = 0;
  return Offer();
}

bool BoxCollector::Grow() {
  if (target_ == nullptr) {
    std::fprintf(stderr, "internal: box_data_ == nullptr\n");
    return false;
  }
  // The release call returns the bytes left unwritten: 100 offered and 30 returned adds 70. It
  // must precede Offer, whose resize may move the buffer.
  used_ += offered_ - JxlDecoderReleaseBoxBuffer(decoder_);
  offered_ = 0;
  return Offer();
}

bool BoxCollector::Offer() {
  // The first test keeps the subtraction from wrapping below zero.
  if (max_box_size_ < kGrowthStep || target_->size() > max_box_size_ - kGrowthStep) {
    std::fprintf(stderr, "Metadata box larger than %zu bytes\n", max_box_size_);
    target_ = nullptr;
    return false;
  }
  target_->resize(target_->size() + kGrowthStep);
  // Includes any unwritten tail of the earlier offer as well as the new step.
  offered_ = target_->size() - used_;
  if (JxlDecoderSetBoxBuffer(decoder_, target_->data() + used_, offered_) != JXL_DEC_SUCCESS) {
    std::fprintf(stderr, "JxlDecoderSetBoxBuffer failed\n");
    target_ = nullptr;
    return false;
  }
  return true;
}

void BoxCollector::Close() {
  if (target_ == nullptr) return;
  used_ += offered_ - JxlDecoderReleaseBoxBuffer(decoder_);
  target_->resize(used_);
  target_ = nullptr;
  offered_ = 0;
}

}  // namespace extras
}  // namespace jxl
