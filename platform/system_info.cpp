/*
 * Queries Linux's /proc and sysconf afresh on each call, keeping no state.
 */
#include "platform/system_info.h"

#include <unistd.h>

#include <vector>

namespace lumra::platform {

std::string ExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink truncates silently, so a full buffer, say 256 of 256 bytes, is retried at 512.
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    if (buffer.size() >= 65536) return {};
    buffer.resize(buffer.size() * 2);
  }
}

int ProcessorCount() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 on failure.
  return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace lumra::platform
