#include "common/standard_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace lumra {
namespace {

// Each check a child makes after the call; the child's exit status is the first that failed.
enum ChildFailure {
  kOk = 0,
  kNewFileTookAStandardNumber = 10,
  kInputNotEmpty,
  kOutputWriteDidNotFailWithEbadf,
  kOutputReopenedForWriting,
  kErrorWriteFailed,
  kOpenDescriptorReplaced,
  kErrnoChanged,
};

// Runs the call in a child whose descriptors in `closed` (a bit per descriptor) are closed and
// the others are pipes, then checks what each standard descriptor does.
int RunWithClosed(unsigned closed) {
  int pipes[3][2];
  for (auto& p : pipes) {
    if (pipe(p) != 0) return -1;
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    for (int fd = 0; fd < 3; ++fd) dup2(pipes[fd][fd == 0 ? 0 : 1], fd);
    for (auto& p : pipes) close(p[0]), close(p[1]);
    for (int fd = 0; fd < 3; ++fd) {
      if (closed & (1u << fd)) close(fd);
    }
    errno = 1234;
    FillClosedStandardDescriptors();
    if (errno != 1234) _exit(kErrnoChanged);
    const int next = open("/dev/null", O_RDONLY);
    if (next < 3) _exit(kNewFileTookAStandardNumber);
    char c = 0;
    for (int fd = 0; fd < 3; ++fd) {
      struct stat st;
      const bool is_pipe = fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
      if (is_pipe == ((closed & (1u << fd)) != 0)) _exit(kOpenDescriptorReplaced);
    }
    if ((closed & 1u) && read(0, &c, 1) != 0) _exit(kInputNotEmpty);
    if ((closed & 2u) && !(write(1, "x", 1) == -1 && errno == EBADF)) {
      _exit(kOutputWriteDidNotFailWithEbadf);
    }
    if (closed & 2u) {
      // The names of standard output must not open a sink that swallows what is written there.
      for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        if (open(name, O_WRONLY) >= 0) _exit(kOutputReopenedForWriting);
      }
    }
    if (write(2, "x", 1) != 1) _exit(kErrorWriteFailed);
    _exit(kOk);
  }
  // The pipes stay open until the child ends, so its writes never meet a closed reader.
  int status = 0;
  waitpid(pid, &status, 0);
  for (auto& p : pipes) close(p[0]), close(p[1]);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, ClosedOnesAreFilledAndOpenOnesKept) {
  // Every combination, from none closed to all three.
  for (unsigned closed = 0; closed < 8; ++closed) {
    EXPECT_EQ(RunWithClosed(closed), kOk) << "closed descriptors (bits): " << closed;
  }
}

}  // namespace
}  // namespace lumra
