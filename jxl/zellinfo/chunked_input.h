// Feeds a file to the streaming decoder in small pieces: between reads only the tail that the
// decoder has not consumed stays in memory, so a report never holds the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zellinfo {

class ChunkedInput {
 public:
  static constexpr size_t kChunkSize = 2048;
  using Reallocate = void* (*)(void*, size_t);  // realloc, replaceable to test its failure

  enum class Result {
    kRead,         // new bytes were appended
    kEndOfFile,    // nothing left to read
    kReadError,    // the read failed (error_number() says why) or made no progress
    kOutOfMemory,  // the buffer could not grow; the old contents are kept
  };

  explicit ChunkedInput(FILE* file, Reallocate reallocate = &std::realloc)
      : file_(file), reallocate_(reallocate) {}

  // Moves the last `unconsumed` bytes of the current contents to the front and reads up to
  // kChunkSize bytes behind them.
  Result Refill(size_t unconsumed);

  const uint8_t* data() const { return buffer_.get(); }
  size_t size() const { return size_; }
  // True once the file has no bytes left behind the current contents.
  bool at_end() const { return at_end_; }
  int error_number() const { return error_number_; }

 private:
  struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
  };

  FILE* file_;
  Reallocate reallocate_;
  std::unique_ptr<uint8_t, FreeDeleter> buffer_;
  size_t size_ = 0;
  bool at_end_ = false;
  int error_number_ = 0;
};

}  // namespace zellinfo
