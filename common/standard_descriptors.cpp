#include "common/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lumra {
namespace {

bool IsClosed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// The lower descriptors are open by now, so open() returns `fd` itself; dup2 covers a system
// that would not.
bool OpenAs(int fd, const char* path, int flags) {
  const int opened = open(path, flags);
  if (opened < 0) return false;
  if (opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
  return true;
}

}  // namespace

void FillClosedStandardDescriptors() {
  const int saved = errno;
  if (IsClosed(0)) OpenAs(0, "/dev/null", O_RDONLY);
  // The root directory, read-only: writes to it fail with EBADF, and opening /dev/stdout (or
  // /dev/fd/1, /proc/self/fd/1) for writing fails with EISDIR, where a /dev/null would open as a
  // fresh writable sink and swallow an image named by those paths.
  if (IsClosed(1) && !OpenAs(1, "/", O_RDONLY | O_DIRECTORY)) OpenAs(1, "/dev/null", O_RDONLY);
  if (IsClosed(2)) OpenAs(2, "/dev/null", O_WRONLY);
  errno = saved;
}

}  // namespace lumra
