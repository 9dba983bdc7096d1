// What the fuzz targets share: the size limits they hand the readers, the fuzzer's bytes as a file
// for readers that take a file name, trailing option bytes, and argv split from the bytes.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace lumra::fuzz {

// Small enough that the fuzzer hunts unbounded allocations rather than large valid images.
constexpr uint32_t kMaxDimension = 4096;
constexpr uint32_t kMaxPixels = kMaxDimension * kMaxDimension;

// The bytes as an anonymous in-memory file, named by its /proc/self/fd path: every open of that
// name starts at offset 0, as a real file would.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) {
    fd_ = memfd_create("lumra-fuzz-input", MFD_CLOEXEC);
    if (fd_ < 0) {
      perror("memfd_create");
      abort();
    }
    size_t written = 0;
    while (written < size) {
      const ssize_t n = write(fd_, data + written, size - written);
      if (n <= 0) {
        perror("write");
        abort();
      }
      written += static_cast<size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const char* path() const { return path_.c_str(); }

 private:
  int fd_ = -1;
  std::string path_;
};

// The last byte chooses a target's options, the bytes before it are the input; an empty input
// gets option byte 0.
struct OptionsAndInput {
  uint8_t options = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;
};

inline OptionsAndInput SplitTrailingOptions(const uint8_t* data, size_t size) {
  if (size == 0) return {0, data, 0};
  return {data[size - 1], data, size - 1};
}

// argv[0] is the program's name; every NUL byte ends one argument. The strings are owned here.
class Argv {
 public:
  Argv(const char* program, const uint8_t* data, size_t size) {
    words_.emplace_back(program);
    std::string word;
    for (size_t i = 0; i < size; ++i) {
      if (data[i] == 0) {
        words_.push_back(word);
        word.clear();
      } else {
        word += static_cast<char>(data[i]);
      }
    }
    if (size > 0) words_.push_back(word);
    for (std::string& w : words_) pointers_.push_back(w.data());
    pointers_.push_back(nullptr);
  }
  Argv(const Argv&) = delete;
  Argv& operator=(const Argv&) = delete;

  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

}  // namespace lumra::fuzz
