#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

namespace lumra::platform {

FileHandle OpenFileForSequentialRead(const char* path) {
  if (path == nullptr) return kInvalidFileHandle;
  // Anything but a regular file is refused by name, before it is opened: opening a FIFO would
  // wait for a writer, or release one already waiting, whose bytes are lost when we close it
  // again; the caller's fallback then reads the FIFO with nobody left to write it.
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return kInvalidFileHandle;
  // Checked again on the open file, in case the name was replaced in between; O_NONBLOCK keeps a
  // FIFO swapped in then from blocking (regular files ignore the flag).
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return kInvalidFileHandle;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kInvalidFileHandle;
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

bool QueryFileSize(FileHandle file, uint64_t* size) {
  struct stat st;
  if (file == kInvalidFileHandle || fstat(file, &st) != 0 || st.st_size < 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

const uint8_t* MapReadOnlyView(FileHandle file, uint64_t size) {
  if (file == kInvalidFileHandle || size == 0 || size > std::numeric_limits<size_t>::max()) {
    return nullptr;
  }
  void* view = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, file, 0);
  if (view == MAP_FAILED) return nullptr;
  madvise(view, static_cast<size_t>(size), MADV_SEQUENTIAL);
  return static_cast<const uint8_t*>(view);
}

void UnmapView(const uint8_t* view, uint64_t size) {
  if (view != nullptr) munmap(const_cast<uint8_t*>(view), static_cast<size_t>(size));
}

void CloseFile(FileHandle file) {
  if (file != kInvalidFileHandle) close(file);
}

}  // namespace lumra::platform
