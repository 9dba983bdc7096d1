#include "platform/file_status.h"

#include <sys/stat.h>

namespace lumra::platform {

bool StatusOfOpenFile(FILE* file, FileStatus* status) {
  if (file == nullptr) return false;
  const int fd = fileno(file);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  status->is_regular = S_ISREG(st.st_mode);
  status->size = status->is_regular && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  return true;
}

bool SetBinaryMode(FILE* file) { return file != nullptr; }

}  // namespace lumra::platform
