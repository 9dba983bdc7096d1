// Size arithmetic for allocations whose factors come from file content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace lumra {

// a * b, or nothing when the product does not fit size_t.
inline std::optional<size_t> CheckedMul(size_t a, size_t b) {
  size_t product;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

// a * b * c, or nothing on overflow.
inline std::optional<size_t> CheckedMul(size_t a, size_t b, size_t c) {
  const std::optional<size_t> ab = CheckedMul(a, b);
  if (!ab) return std::nullopt;
  return CheckedMul(*ab, c);
}

// a + b, or nothing on overflow.
inline std::optional<size_t> CheckedAdd(size_t a, size_t b) {
  size_t sum;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

// True when [offset, offset + length) lies inside a buffer of `size` bytes; written in subtraction
// form so no sum can wrap.
inline bool RangeFits(uint64_t offset, uint64_t length, uint64_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace lumra
