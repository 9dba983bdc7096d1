/*
 * Turns command-line words into typed results for string, int, float and bool arguments. The
 * numeric converters share one stream parser, string takes the word as it is, and bool matches a
 * few fixed spellings. A bad word throws nothing here: the message travels inside the
 * ConvertedValue until ArgValue::set raises it.
 */
#include "argparse/src/value.h"

#include <sstream>

#include "argparse/src/argument.h"

namespace argparse {

namespace {

// The whole word must be read: no leading blank (noskipws), nothing left over, no overflow.
template <typename T>
ConvertedValue<T> FromWholeWord(const std::string& word) {
  ConvertedValue<T> result;
  std::istringstream in(word);
  T value{};
  in >> std::noskipws >> value;
  // Reading "42" runs into the end of the stream, which sets eof. "42x" stops at the x with eof
  // clear, and an empty word or an out-of-range number sets fail.
  if (in.fail() || !in.eof()) {
    const std::string type = arg_type<T>();
    result.set_error("Invalid conversion from '" + word + "'" + (type.empty() ? "" : " to " + type));
  } else {
    result.set_value(value);
  }
  return result;
}

}  // namespace

// Needed although ArgValue converts to T: the standard string operator<< is a template, and
// deduction ignores user-defined conversions.
std::ostream& operator<<(std::ostream& out, const ArgValue<std::string>& value) {
  return out << value.value();
}

ConvertedValue<std::string> DefaultConverter<std::string>::from_str(const std::string& word) const {
  ConvertedValue<std::string> result;
  result.set_value(word);
  return result;
}
std::vector<std::string> DefaultConverter<std::string>::default_choices() const { return {}; }

ConvertedValue<int> DefaultConverter<int>::from_str(const std::string& word) const {
  return FromWholeWord<int>(word);
}
std::vector<std::string> DefaultConverter<int>::default_choices() const { return {}; }

ConvertedValue<float> DefaultConverter<float>::from_str(const std::string& word) const {
  return FromWholeWord<float>(word);
}
std::vector<std::string> DefaultConverter<float>::default_choices() const { return {}; }

ConvertedValue<bool> DefaultConverter<bool>::from_str(const std::string& word) const {
  ConvertedValue<bool> result;
  // Matching works on the lowered copy, so the error quotes "maybe" for "MAYBE".
  const std::string lower = tolower(word);
  if (lower == "0" || lower == "false") {
    result.set_value(false);
  } else if (lower == "1" || lower == "true") {
    result.set_value(true);
  } else {
    result.set_error("Unexpected value '" + lower + "' (expected one of: " +
                     join(default_choices(), ", ") + ")");
  }
  return result;
}
std::vector<std::string> DefaultConverter<bool>::default_choices() const {
  return {"true", "false"};
}

template class ConvertedValue<std::string>;
template class ConvertedValue<bool>;
template class ConvertedValue<int>;
template class ConvertedValue<float>;
template class ArgValue<std::string>;
template class ArgValue<bool>;
template class ArgValue<int>;
template class ArgValue<float>;

}  // namespace argparse
