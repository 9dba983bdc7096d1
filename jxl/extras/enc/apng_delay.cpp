#include "jxl/extras/enc/apng_delay.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace jxl::extras {
namespace {

constexpr uint64_t kMax = 0xFFFF;

// |p/q - n/d| compared as |p*d - n*q| / (q*d); q and d are positive.
unsigned __int128 Distance(uint64_t p, uint64_t q, uint64_t n, uint64_t d) {
  const unsigned __int128 a = static_cast<unsigned __int128>(p) * d;
  const unsigned __int128 b = static_cast<unsigned __int128>(n) * q;
  return a > b ? a - b : b - a;
}

// True when p1/q1 lies at least as close to n/d as p2/q2.
bool Closer(uint64_t p1, uint64_t q1, uint64_t p2, uint64_t q2, uint64_t n, uint64_t d) {
  // Distances share the factor 1/d; cross-multiply by the other denominators (all below 2^17).
  return Distance(p1, q1, n, d) * q2 <= Distance(p2, q2, n, d) * q1;
}

// The best approximation of n/d (d > 0) with both terms at most kMax, from the continued
// fraction: the last convergent within the bounds or the best semiconvergent after it.
void BestFraction(uint64_t n, uint64_t d, uint64_t* p, uint64_t* q) {
  uint64_t h2 = 0, k2 = 1;  // convergent i-2
  uint64_t h1 = 1, k1 = 0;  // convergent i-1
  uint64_t num = n, den = d;
  while (den != 0) {
    const uint64_t a = num / den;
    const unsigned __int128 h = static_cast<unsigned __int128>(a) * h1 + h2;
    const unsigned __int128 k = static_cast<unsigned __int128>(a) * k1 + k2;
    if (h > kMax || k > kMax) {
      // Largest t with t*h1 + h2 and t*k1 + k2 in bounds (h1 and k1 are never both 0; k1 is 0
      // only before the first term, h1 only after a first term of 0).
      uint64_t t = UINT64_MAX;
      if (h1 != 0) t = std::min(t, (kMax - h2) / h1);
      if (k1 != 0) t = std::min(t, (kMax - k2) / k1);
      const uint64_t sp = t * h1 + h2;
      const uint64_t sq = t * k1 + k2;
      if (k1 == 0 || (sq != 0 && Closer(sp, sq, h1, k1, n, d))) {
        *p = sp;
        *q = sq;
      } else {
        *p = h1;
        *q = k1;
      }
      return;
    }
    h2 = h1;
    k2 = k1;
    h1 = static_cast<uint64_t>(h);
    k1 = static_cast<uint64_t>(k);
    const uint64_t rest = num - a * den;
    num = den;
    den = rest;
  }
  *p = h1;  // n/d itself fits
  *q = k1;
}

}  // namespace

bool ApngFrameDelay(uint32_t duration, uint32_t tps_numerator, uint32_t tps_denominator,
                    ApngDelay* delay) {
  if (tps_numerator == 0) return false;
  uint64_t n = static_cast<uint64_t>(duration) * tps_denominator;
  uint64_t d = tps_numerator;
  if (n <= kMax && d <= kMax) {
    *delay = {static_cast<uint16_t>(n), static_cast<uint16_t>(d)};
    return true;
  }
  if (n == 0) {
    *delay = {0, 1};
    return true;
  }
  const uint64_t g = std::gcd(n, d);
  n /= g;
  d /= g;
  uint64_t p = n, q = d;
  if (n > kMax || d > kMax) BestFraction(n, d, &p, &q);
  if (p == 0) {  // a real delay shorter than 1/65535 s stays a delay
    p = 1;
    q = kMax;
  }
  *delay = {static_cast<uint16_t>(p), static_cast<uint16_t>(q)};
  return true;
}

}  // namespace jxl::extras
