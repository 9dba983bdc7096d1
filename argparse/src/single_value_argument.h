// The typed argument: converts command-line words with its converter and stores them, with
// their provenance, in the program's ArgValue<T>.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "argparse/src/argument.h"
#include "argparse/src/errors.h"
#include "argparse/src/value.h"

namespace argparse {

// Keeps no value itself: words are converted and written straight to the referenced destination. A
// new Converter is built for each conversion, so the type must be default-constructible and cannot
// carry state from one word to the next.
template <typename T, typename Converter = DefaultConverter<T>>
class SingleValueArgument : public Argument {
 public:
  // `destination` must outlive the argument.
  SingleValueArgument(ArgValue<T>& destination, const std::string& long_option,
                      const std::string& short_option)
      : Argument(long_option, short_option), destination_(destination) {}

  // Without a default the converter receives an empty string, which the integer converter refuses.
  // Choices are not tested here or in set_dest_to_value; is_valid_value does that.
  void set_dest_to_default() override {
    destination_.set(Converter().from_str(default_value()), Provenance::DEFAULT);
    mark_destination();
  }

  void set_dest_to_value(const std::string& word) override {
    // Both conditions matter. A default does not count as a first use, and a value stored by a
    // differently named argument sharing this destination is overwritten. After "--n 1", a second
    // "--n 2" throws until reset_dest clears the provenance.
    if (destination_.provenance() == Provenance::COMMAND_LINE &&
        destination_.argument_name() == name()) {
      throw ArgParseError("Argument " + name() + " specified multiple times");
    }
    destination_.set(Converter().from_str(word), Provenance::COMMAND_LINE);
    mark_destination();
  }

  void add_value_to_dest(const std::string&) override {
    throw ArgParseError("Single value option can not have multiple values set");
  }

  void set_dest_to_true() override { set_flag(true); }
  void set_dest_to_false() override { set_flag(false); }

  // Assigning a fresh value also drops the provenance and the names, so the next use is not taken
  // for a repeat.
  void reset_dest() override { destination_ = ArgValue<T>(); }

  // The choices are compared with the word as typed, not with the converted value; the destination
  // stays untouched.
  bool is_valid_value(const std::string& word) override {
    return Converter().from_str(word).valid() && is_valid_choice(word, choices());
  }

  bool valid_action() override {
    if constexpr (std::is_same_v<T, bool>) {
      return true;  // a flag takes every action
    } else {
      switch (action()) {
        case Action::STORE:
          return true;
        case Action::STORE_TRUE:
          throw ArgParseError("Non-boolean destination can not have STORE_TRUE action (" +
                              long_option() + ")");
        case Action::STORE_FALSE:
          throw ArgParseError("Non-boolean destination can not have STORE_FALSE action (" +
                              long_option() + ")");
        default:
          throw ArgParseError("Unexpected action (expected STORE)");
      }
    }
  }

 private:
  // Runs after destination_.set, so a conversion that throws there leaves the previous names in
  // place.
  void mark_destination() {
    destination_.set_argument_name(name());
    destination_.set_argument_group(group_name());
  }

  void set_flag(bool value) {
    // Decided at compile time, because a ConvertedValue<bool> could not be stored in another
    // destination type. Unlike set_dest_to_value, a repeated flag is simply set again.
    if constexpr (std::is_same_v<T, bool>) {
      ConvertedValue<bool> converted;
      converted.set_value(value);
      destination_.set(converted, Provenance::COMMAND_LINE);
      mark_destination();
    } else {
      throw ArgParseError(value ? "Non-boolean destination can not be set true"
                                : "Non-boolean destination can not be set false");
    }
  }

  ArgValue<T>& destination_;
};

// Creates the typed argument; the converter's default choices, if any, become its choices.
template <typename T, typename Converter = DefaultConverter<T>>
std::shared_ptr<Argument> make_singlevalue_argument(ArgValue<T>& destination,
                                                    const std::string& long_option,
                                                    const std::string& short_option) {
  auto argument = std::make_shared<SingleValueArgument<T, Converter>>(destination, long_option,
                                                                      short_option);
  // Booleans get "true" and "false" this way; integers have no default choices and stay
  // unrestricted.
  const std::vector<std::string> choices = Converter().default_choices();
  if (!choices.empty()) argument->choices(choices);
  return argument;
}

}  // namespace argparse
