// A non-owning view of contiguous elements; never outlives the buffer it views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace jxl {

template <typename T>
class Span {
 public:
  constexpr Span() noexcept = default;
  constexpr Span(T* data, size_t size) noexcept : data_(data), size_(size) {}
  template <size_t N>
  constexpr Span(T (&array)[N]) noexcept : data_(array), size_(N) {}  // NOLINT
  template <typename Container,
            typename = decltype(static_cast<T*>(std::declval<Container&>().data()))>
  constexpr Span(Container& container) noexcept  // NOLINT: views convert implicitly
      : data_(container.data()), size_(container.size()) {}

  constexpr T* data() const noexcept { return data_; }
  constexpr size_t size() const noexcept { return size_; }
  constexpr bool empty() const noexcept { return size_ == 0; }
  constexpr T* begin() const noexcept { return data_; }
  constexpr T* end() const noexcept { return data_ + size_; }
  constexpr T& operator[](size_t i) const noexcept { return data_[i]; }

  // Drops the first n elements; false (and no change) when fewer than n remain.
  constexpr bool remove_prefix(size_t n) noexcept {
    if (n > size_) return false;
    data_ += n;
    size_ -= n;
    return true;
  }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

using Bytes = Span<const uint8_t>;

}  // namespace jxl
