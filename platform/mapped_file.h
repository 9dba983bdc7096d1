// Read-only file mapping: the operating-system calls behind jxl::MemoryMappedFile.
#pragma once

#include <cstdint>

namespace lumra::platform {

using FileHandle = int;
inline constexpr FileHandle kInvalidFileHandle = -1;

// Opens an existing regular file for reading with the sequential-access hint; creates nothing.
// Returns kInvalidFileHandle when the file is missing, unreadable or not a regular file.
FileHandle OpenFileForSequentialRead(const char* path);

// The size in bytes of an open file; false when it cannot be read.
bool QueryFileSize(FileHandle file, uint64_t* size);

// Maps the whole file read-only. Returns nullptr on failure, also for an empty file (which has
// nothing to map) and for a size that does not fit the address space.
const uint8_t* MapReadOnlyView(FileHandle file, uint64_t size);

void UnmapView(const uint8_t* view, uint64_t size);
void CloseFile(FileHandle file);

}  // namespace lumra::platform
