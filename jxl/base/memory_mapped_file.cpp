/*
 * Opens a file, measures it and maps it read-only, gathering each resource in a heap record that
 * the returned object then owns. Moving the object passes on the record pointer, so the view
 * address stays the same.
 */
#include "jxl/base/memory_mapped_file.h"

#include "platform/mapped_file.h"

namespace jxl {

namespace platform = lumra::platform;

// Also runs for records Init abandons half filled, where unacquired members are still null or -1.
MemoryMappedFile::Record::~Record() {
  platform::UnmapView(view, file_size);
  platform::CloseFile(mapping);
  platform::CloseFile(file);
}

MemoryMappedFile& MemoryMappedFile::operator=(MemoryMappedFile&& other) noexcept {
  // Take the new record first, then release the old one.
  std::unique_ptr<Record> previous = std::move(record_);
  record_ = std::move(other.record_);
  previous.reset();
  return *this;
}

StatusOr<MemoryMappedFile> MemoryMappedFile::Init(const char* path) {
  auto record = std::make_unique<Record>();
  record->file = platform::OpenFileForSequentialRead(path);
  // From here on, each early return destroys the record, which closes the file.
  if (record->file == platform::kInvalidFileHandle) return JXL_FAILURE("open");
  if (!platform::QueryFileSize(record->file, &record->file_size)) return JXL_FAILURE("size");
  record->view = platform::MapReadOnlyView(record->file, record->file_size);
  if (record->view == nullptr) return JXL_FAILURE("map");
  return MemoryMappedFile(std::move(record));
}

}  // namespace jxl
