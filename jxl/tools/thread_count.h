// The worker-thread counts the JPEG XL programs accept for --num_threads.
#pragma once

#include <cstdint>

namespace jpegxl::tools {

// libjxl's thread pool aborts the whole process when it cannot start the threads it was asked
// for, so counts far beyond any machine are refused before the pool is made.
inline constexpr int64_t kMaxWorkerThreads = 1024;

// The message for a rejected --num_threads value, or nullptr when the value is accepted
// (-1 the library's default count, 0 no worker threads, else that many).
inline const char* NumThreadsError(int64_t num_threads) {
  if (num_threads < -1) return "Invalid flag value for --num_threads: must be -1, 0 or positive.\n";
  if (num_threads > kMaxWorkerThreads) {
    return "Invalid flag value for --num_threads: at most 1024 worker threads.\n";
  }
  return nullptr;
}

}  // namespace jpegxl::tools
