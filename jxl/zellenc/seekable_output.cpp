/*
 * Probes a stream's descriptor with a seek that moves nothing, then checks its flags, since append
 * mode passes that probe.
 */
#include "jxl/zellenc/seekable_output.h"

#include <fcntl.h>
#include <unistd.h>

namespace jpegxl::tools {

bool StreamIsSeekable(FILE* stream) {
  if (stream == nullptr) return false;
  const int fd = fileno(stream);
  if (fd < 0 || lseek(fd, 0, SEEK_CUR) == -1) return false;
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_APPEND) == 0;
}

}  // namespace jpegxl::tools
