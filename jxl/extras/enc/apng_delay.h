// The frame delay of an APNG fcTL chunk: a fraction of seconds with 16-bit terms.
#pragma once

#include <cstdint>

namespace jxl::extras {

struct ApngDelay {
  uint16_t numerator;
  uint16_t denominator;
};

// The delay of a frame of `duration` ticks at tps_numerator / tps_denominator ticks per second.
// Terms that fit 16 bits are kept as they are; otherwise the nearest fraction with 16-bit terms is
// taken (never 0/x for a non-zero duration). False when tps_numerator is 0 (no valid timing).
bool ApngFrameDelay(uint32_t duration, uint32_t tps_numerator, uint32_t tps_denominator,
                    ApngDelay* delay);

}  // namespace jxl::extras
