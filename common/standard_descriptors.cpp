#include "common/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lumra {
namespace {

bool IsClosed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

}  // namespace

void FillClosedStandardDescriptors() {
  const int saved = errno;
  // Standard output is opened for reading only: writes to it fail with EBADF.
  constexpr int kModes[3] = {O_RDONLY, O_RDONLY, O_WRONLY};
  for (int fd = 0; fd < 3; ++fd) {
    if (!IsClosed(fd)) continue;
    // The lower descriptors are open by now, so open() returns this very number; dup2 covers a
    // system that would not.
    const int opened = open("/dev/null", kModes[fd]);
    if (opened < 0 || opened == fd) continue;
    dup2(opened, fd);
    close(opened);
  }
  errno = saved;
}

}  // namespace lumra
