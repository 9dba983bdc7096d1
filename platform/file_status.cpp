/*
 * Answers questions about an open stdio stream through its file descriptor, without reading data
 * or moving its position.
 */
#include "platform/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumra::platform {

bool StatusOfOpenFile(FILE* file, FileStatus* status) {
  if (file == nullptr) return false;
  const int fd = fileno(file);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  // `status` is written only after fstat succeeds, so a false return leaves the caller's struct
  // unchanged.
  status->is_regular = S_ISREG(st.st_mode);
  status->size = status->is_regular && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  return true;
}

bool StreamIsSeekable(FILE* file) {
  if (file == nullptr) return false;
  const int fd = fileno(file);
  // A seek by zero bytes moves nothing, yet it fails on a pipe or socket.
  if (fd < 0 || lseek(fd, 0, SEEK_CUR) == -1) return false;
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_APPEND) == 0;
}

bool SetBinaryMode(FILE* file) { return file != nullptr; }

}  // namespace lumra::platform
