/*
 * Reads CLOCK_MONOTONIC as one 64-bit nanosecond count, which setting the wall clock does not
 * move, and derives seconds from it.
 */
#include "platform/clock.h"

#include <time.h>

namespace lumra::platform {

uint64_t PerformanceCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // 2 s and 5 ns give 2000000005; the cast precedes the multiplication so that it is done in 64
  // bits.
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t PerformanceFrequency() { return 1000000000u; }

double MonotonicSeconds() {
  return static_cast<double>(PerformanceCounter()) / static_cast<double>(PerformanceFrequency());
}

}  // namespace lumra::platform
