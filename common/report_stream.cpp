#include "common/report_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace lumra {

bool NamesStandardOutput(const char* path) {
  if (path == nullptr) return false;
  struct stat standard_output;
  if (fstat(STDOUT_FILENO, &standard_output) != 0) return false;
  const mode_t type = standard_output.st_mode;
  if (!S_ISREG(type) && !S_ISFIFO(type) && !S_ISSOCK(type)) return false;
  struct stat named;
  if (stat(path, &named) != 0) return false;
  return named.st_dev == standard_output.st_dev && named.st_ino == standard_output.st_ino;
}

void KeepReportsOutOfOutputs(std::initializer_list<const char*> outputs) {
  for (const char* path : outputs) {
    if (!NamesStandardOutput(path)) continue;
    // Descriptor 1 stays as it is, since the output is opened through its name later. Only the
    // C stream moves: printf and std::cout (whose buffer writes into whatever stdout is) follow
    // it, and standard error being unbuffered keeps the reports in order with the warnings.
    std::fflush(stdout);
    stdout = stderr;
    return;
  }
}

}  // namespace lumra
