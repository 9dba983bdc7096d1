// An avifRWData buffer that frees itself.
#pragma once

#include <avif/avif.h>

// Holds one avifRWData and frees it on destruction; a move hands the buffer over and empties the
// source, so a single owner frees it.
class avifOwnedRWData {
 public:
  avifOwnedRWData() = default;
  ~avifOwnedRWData() { avifRWDataFree(&data_); }
  avifOwnedRWData(avifOwnedRWData&& other) noexcept : data_(other.data_) { other.data_ = {}; }
  avifOwnedRWData& operator=(avifOwnedRWData&& other) noexcept {
    // Without this check a self-move would free the buffer and then lose its own data.
    if (this != &other) {
      avifRWDataFree(&data_);
      data_ = other.data_;
      other.data_ = {};
    }
    return *this;
  }
  avifOwnedRWData(const avifOwnedRWData&) = delete;
  avifOwnedRWData& operator=(const avifOwnedRWData&) = delete;

  avifRWData* get() { return &data_; }
  const avifRWData& operator*() const { return data_; }
  const avifRWData* operator->() const { return &data_; }
  void reset() { avifRWDataFree(&data_); }

 private:
  avifRWData data_ = AVIF_DATA_EMPTY;
};
