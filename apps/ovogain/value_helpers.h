// The small value helpers behind ovogain's option converters and writers.
#pragma once

#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace avif {

// Splits `text` at every `separator` (a trailing separator adds no empty element, two in a row
// give an empty one) and reads each element as T by stream extraction, which skips leading blanks
// and stops at the first character that cannot belong to the value. False as soon as an element
// holds no T or one out of T's range, or at the end when `expectedCount` is positive and differs
// from the number of values. Unsigned T refuses a leading minus sign, which the stream would
// otherwise wrap around to a huge value.
template <typename T>
bool ParseList(const std::string& text, char separator, int expectedCount, std::vector<T>* values) {
  std::istringstream elements(text);
  std::string element;
  while (std::getline(elements, element, separator)) {
    std::istringstream stream(element);
    if constexpr (std::is_unsigned_v<T>) {
      stream >> std::ws;
      if (stream.peek() == '-') return false;
    }
    T value;
    stream >> value;
    if (stream.fail()) return false;
    values->push_back(value);
  }
  return expectedCount <= 0 || static_cast<size_t>(expectedCount) == values->size();
}

template <typename T>
T Clamp(T value, T low, T high) {
  return value < low ? low : value > high ? high : value;
}

}  // namespace avif
