/*
 * Holds the settings of one command-line argument and the small text helpers that the parser
 * shares. An argument is described through chained setters that check each new setting against
 * those already made, so their order matters: action first, then nargs, then the default value.
 * Inconsistent combinations throw while the parser is being set up, before any word is read.
 */
#include "argparse/src/argument.h"

#include <cctype>
#include <cstring>

#include "argparse/src/check.h"

namespace argparse {

// A name with one dash is accepted only on its own, so ("-q") works but ("-q", "--qcolor") throws.
// The placeholder derives from the name without its dashes: "--qcolor" gives "QCOLOR".
Argument::Argument(const std::string& long_option, const std::string& short_option)
    : long_option_(long_option), short_option_(short_option) {
  if (long_option.empty()) throw ArgParseError("Argument must be at least one character long");
  const auto [dashes, rest] = split_leading_dashes(long_option);
  if (dashes.size() == 1 && !short_option.empty()) {
    throw ArgParseError("Long option must be specified before short option");
  }
  if (dashes.size() > 2) throw ArgParseError("More than two dashes in argument name");
  metavar_ = toupper(rest);
}

Argument::~Argument() = default;

Argument& Argument::help(const std::string& help) {
  help_ = help;
  return *this;
}

// The count is checked against the current action and stored only if the two agree, so a refused
// call leaves the previous count in place.
Argument& Argument::nargs(char nargs) {
  if (nargs != '0' && nargs != '1' && nargs != '+' && nargs != '*') {
    throw ArgParseError("Invalid argument to nargs (must be one of: " +
                        join({'0', '1', '+', '*'}, ", ") + ")");
  }
  switch (action_) {
    case Action::STORE_FALSE:
      if (nargs != '0') throw ArgParseError("STORE_FALSE action requires nargs to be '0'");
      break;
    case Action::STORE_TRUE:
      if (nargs != '0') throw ArgParseError("STORE_TRUE action requires nargs to be '0'");
      break;
    case Action::HELP:
      if (nargs != '0') throw ArgParseError("HELP action requires nargs to be '0'");
      break;
    case Action::STORE:
      if (nargs != '1' && nargs != '+' && nargs != '*') {
        throw ArgParseError("STORE action requires nargs to be '1', '+' or '*'");
      }
      break;
    default:
      break;
  }
  nargs_ = nargs;
  valid_action();
  return *this;
}

Argument& Argument::metavar(const std::string& metavar) {
  metavar_ = metavar;
  return *this;
}

Argument& Argument::choices(const std::vector<std::string>& choices) {
  choices_ = choices;
  return *this;
}

Argument& Argument::action(Action action) {
  switch (action) {
    case Action::STORE_TRUE:
    case Action::STORE_FALSE:
    case Action::HELP:
    case Action::VERSION:
      // The action must be stored before nargs runs, because nargs validates against it: switching
      // from STORE to STORE_TRUE would otherwise reject '0'. Each call also resets the count, so
      // an nargs('+') made before action(STORE) is lost.
      action_ = action;
      return nargs('0');
    case Action::STORE:
      action_ = action;
      return nargs('1');
  }
  throw ArgParseError("Unrecognized argparse action");
}

Argument& Argument::required(bool required) {
  required_ = required;
  return *this;
}

Argument& Argument::default_value(const std::string& value) {
  // Flags have a count of '0' and are allowed here so that they can default to "false". Only the
  // text is stored; the parser applies it at the start of a parse.
  if (nargs_ != '0' && nargs_ != '1' && nargs_ != '?') {
    throw ArgParseError(std::string("Scalar default value not allowed for nargs='") + nargs_ +
                        "'");
  }
  default_values_ = {value};
  default_set_ = true;
  return *this;
}

Argument& Argument::default_value(const std::vector<std::string>& values) {
  if (nargs_ != '+' && nargs_ != '*') {
    throw ArgParseError(std::string("Multiple default value not allowed for nargs='") + nargs_ +
                        "'");
  }
  default_values_ = values;
  // A separate flag is needed because an empty list is a valid default and would otherwise look
  // like none.
  default_set_ = true;
  return *this;
}

// Braced lists prefer this overload. Without it, two string literals in braces could be taken as
// the pointer pair that constructs a single std::string.
Argument& Argument::default_value(std::initializer_list<std::string> values) {
  return default_value(std::vector<std::string>(values));
}

Argument& Argument::group_name(const std::string& group_name) {
  group_name_ = group_name;
  return *this;
}

Argument& Argument::show_in(ShowIn show_in) {
  show_in_ = show_in;
  return *this;
}

std::string Argument::name() const {
  if (short_option_.empty()) return long_option_;
  return long_option_ + "/" + short_option_;
}

// Display form of the default: a single value as it stands, several as "{a, b}", and an empty
// string both for no default and for an empty list.
std::string Argument::default_value() const {
  if (default_values_.empty()) return "";
  if (default_values_.size() == 1) return default_values_.front();
  return "{" + join(default_values_, ", ") + "}";
}

// The first character of the long name alone decides; the short option plays no part.
bool Argument::positional() const {
  ARGPARSE_CHECK(long_option_.size() >= 2);
  return long_option_[0] != '-';
}

// A positional stays required even after required(false).
bool Argument::required() const { return positional() || required_; }

std::pair<std::string, std::string> split_leading_dashes(const std::string& s) {
  const std::size_t count = s.find_first_not_of('-');
  // A string of dashes only, or an empty one, has no remainder. Without this return, substr would
  // be called with npos and throw.
  if (count == std::string::npos) return {s, ""};
  return {s.substr(0, count), s.substr(count)};
}

bool is_argument(const std::string& word, const OptionMap& options) {
  for (const auto& [key, argument] : options) {
    if (word == key) return true;
    // With "-q" registered, "-q50" counts as an option word too, so it ends the value list of the
    // option before it. A word like "-5" stays usable as a value unless an option begins that way.
    if (key.size() == 2 && key[0] == '-' && word.compare(0, 2, key) == 0) return true;
  }
  return false;
}

// Compares text exactly, before any conversion, so "05" does not match the choice "5".
bool is_valid_choice(const std::string& value, const std::vector<std::string>& choices) {
  if (choices.empty()) return true;
  for (const std::string& choice : choices) {
    if (choice == value) return true;
  }
  return false;
}

std::string toupper(const std::string& s) {
  std::string result = s;
  // The cast is required because std::toupper is undefined for negative values, which plain char
  // can hold for non-ASCII bytes.
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

std::string tolower(const std::string& s) {
  std::string result = s;
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// The copy comes from new[], so the caller owns it and must release it with delete[], not free.
char* strdup(const char* s) {
  const std::size_t size = std::strlen(s) + 1;
  char* copy = new char[size];
  std::memcpy(copy, s, size);
  return copy;
}

std::string basename(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return path;
  return path.substr(slash + 1);
}

}  // namespace argparse
