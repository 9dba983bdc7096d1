#include "jxl/zellinfo/chunked_input.h"

#include <cerrno>
#include <cstring>

namespace zellinfo {

ChunkedInput::Result ChunkedInput::Refill(size_t unconsumed) {
  if (unconsumed > size_) unconsumed = size_;
  // The tail and the front overlap whenever more than half the contents are unconsumed.
  if (unconsumed != 0) std::memmove(buffer_.get(), buffer_.get() + (size_ - unconsumed), unconsumed);
  size_ = unconsumed;

  // Through a temporary: on failure the old block is still ours to free.
  void* grown = reallocate_(buffer_.get(), unconsumed + kChunkSize);
  if (grown == nullptr) return Result::kOutOfMemory;
  (void)buffer_.release();
  buffer_.reset(static_cast<uint8_t*>(grown));

  errno = 0;
  const size_t read = std::fread(buffer_.get() + unconsumed, 1, kChunkSize, file_);
  if (read == 0) {
    if (std::feof(file_) && !std::ferror(file_)) {
      at_end_ = true;
      return Result::kEndOfFile;
    }
    // A read error, or a stream that yields nothing without ending (a directory, for one):
    // offering the decoder the same bytes again would never end.
    error_number_ = errno != 0 ? errno : EIO;
    return Result::kReadError;
  }
  size_ = unconsumed + read;

  // A file whose length is a multiple of the chunk size ends exactly here; look one byte ahead
  // so the decoder learns that the input is complete together with its last bytes.
  if (std::feof(file_)) {
    at_end_ = true;
  } else {
    const int next = std::fgetc(file_);
    if (next == EOF) {
      at_end_ = std::feof(file_) != 0;
    } else {
      std::ungetc(next, file_);
    }
  }
  return Result::kRead;
}

}  // namespace zellinfo
