// High-resolution monotonic clock.
#pragma once

#include <cstdint>

namespace lumra::platform {

// Ticks of a monotonic counter and the number of ticks per second.
uint64_t PerformanceCounter();
uint64_t PerformanceFrequency();

// Seconds since an arbitrary fixed point, from the counter above.
double MonotonicSeconds();

}  // namespace lumra::platform
