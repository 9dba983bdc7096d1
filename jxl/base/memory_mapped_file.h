// Move-only owner of one read-only mapping of a whole file.
#pragma once

#include <cstdint>
#include <memory>

#include "jxl/base/status.h"

namespace jxl {

class MemoryMappedFile {
 public:
  // The mapped file, or failure (1) when it is missing, not a regular file, empty or unmappable.
  // A failed Init leaves nothing open.
  static StatusOr<MemoryMappedFile> Init(const char* path);

  MemoryMappedFile() = default;
  MemoryMappedFile(MemoryMappedFile&& other) noexcept = default;
  MemoryMappedFile& operator=(MemoryMappedFile&& other) noexcept;
  ~MemoryMappedFile() = default;

  // Both require a non-empty object.
  const uint8_t* data() const { return record_->view; }
  uint64_t size() const { return record_->file_size; }

 private:
  struct Record {
    int file = -1;     // platform file handle
    int mapping = -1;  // POSIX maps the file itself, so there is no separate mapping object
    uint64_t file_size = 0;
    const uint8_t* view = nullptr;
    ~Record();
  };

  explicit MemoryMappedFile(std::unique_ptr<Record> record) : record_(std::move(record)) {}

  std::unique_ptr<Record> record_;
};

}  // namespace jxl
