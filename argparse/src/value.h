// Typed destinations of arguments, the result record of one conversion, and the converters for
// the library's own value types (bool, int, float, string).
#pragma once

#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "argparse/src/errors.h"

namespace argparse {

// How a destination got its value. Programs apply an override only for COMMAND_LINE.
enum Provenance {
  UNSET = 0,         // never set
  DEFAULT = 1,       // from the argument's default value
  COMMAND_LINE = 2,  // given on the command line
};

// The result of converting one word: a value, or an error message.
template <typename T>
class ConvertedValue {
 public:
  void set_value(T value) {
    value_ = std::move(value);
    error_flag_ = false;
  }
  void set_error(const std::string& error) {
    error_ = error;
    error_flag_ = true;
  }
  bool valid() const { return !error_flag_; }
  explicit operator bool() const { return valid(); }
  const T& value() const { return value_; }
  const std::string& error() const { return error_; }

 private:
  T value_{};
  std::string error_;
  bool error_flag_ = true;  // stays set until a value arrives
};

// Where one argument's value lands, owned by the program. It must outlive the parser's use of it.
template <typename T>
class ArgValue {
 public:
  ArgValue() = default;
  ArgValue(const ArgValue&) = default;
  ArgValue(ArgValue&&) = default;
  ArgValue& operator=(const ArgValue&) = default;
  ArgValue& operator=(ArgValue&&) = default;

  const T& value() const { return value_; }
  operator T() const { return value_; }
  Provenance provenance() const { return provenance_; }
  const std::string& argument_name() const { return argument_name_; }
  const std::string& argument_group() const { return argument_group_; }

  // Takes a valid conversion with its provenance; a failed one throws ArgParseConversionError
  // with the converter's message and changes nothing.
  void set(const ConvertedValue<T>& converted, Provenance provenance) {
    if (!converted.valid()) throw ArgParseConversionError(converted.error());
    value_ = converted.value();
    provenance_ = provenance;
  }
  void set_argument_name(const std::string& name) { argument_name_ = name; }
  void set_argument_group(const std::string& group) { argument_group_ = group; }

 private:
  T value_{};
  Provenance provenance_ = Provenance::UNSET;
  std::string argument_group_;  // group of the argument that last wrote it
  std::string argument_name_;   // name() of that argument, such as --qcolor/-q
};

// Writes the string value, so that file names can go straight into messages.
std::ostream& operator<<(std::ostream& out, const ArgValue<std::string>& value);

// The type name used in conversion errors; empty for types without one.
template <typename T>
std::string arg_type() {
  if constexpr (std::is_floating_point_v<T>) {
    return "float";
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return "integer";
  } else {
    return "";
  }
}

// Converters: `from_str(word)` gives a ConvertedValue<T>, `default_choices()` the words the
// argument accepts (empty: any). Called on a default-constructed object.
template <typename T>
struct DefaultConverter;

// The word unchanged.
template <>
struct DefaultConverter<std::string> {
  ConvertedValue<std::string> from_str(const std::string& word) const;
  std::vector<std::string> default_choices() const;
};

// The whole word must be an integer: no blanks, no trailing characters, within the int range.
template <>
struct DefaultConverter<int> {
  ConvertedValue<int> from_str(const std::string& word) const;
  std::vector<std::string> default_choices() const;
};

// The whole word must be a number within the float range.
template <>
struct DefaultConverter<float> {
  ConvertedValue<float> from_str(const std::string& word) const;
  std::vector<std::string> default_choices() const;
};

// "0"/"false" and "1"/"true" in any case; the choices are "true" and "false".
template <>
struct DefaultConverter<bool> {
  ConvertedValue<bool> from_str(const std::string& word) const;
  std::vector<std::string> default_choices() const;
};

}  // namespace argparse
