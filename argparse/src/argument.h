// The abstract argument record with its chaining setters, and the small string helpers of the
// parser.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "argparse/src/errors.h"

namespace argparse {

// What a matched argument does with the command line.
enum Action {
  STORE = 0,        // take values from the command line
  STORE_TRUE = 1,
  STORE_FALSE = 2,
  HELP = 3,         // print the help and end the parse
  VERSION = 4,      // print the version and end the parse
};

// Whether an argument is listed in the usage line; every argument is listed in the help body.
// Only USAGE (0) lists it, any other value keeps it out.
enum class ShowIn : int {
  USAGE = 0,
  HELP_ONLY = 1,
};

class Argument;
// Option string (long or short) to its argument, in byte order.
using OptionMap = std::map<std::string, std::shared_ptr<Argument>>;

// One declared argument: an option (--qcolor, with an optional short form -q) or a positional
// (input_image). The typed subclass writes the values into the program's destination.
class Argument {
 public:
  // Throws ArgParseError for an empty name, a single-dash name given with a short option, or
  // more than two leading dashes.
  Argument(const std::string& long_option, const std::string& short_option);
  virtual ~Argument();

  // The destination operations, implemented by the typed argument.
  virtual void set_dest_to_default() = 0;
  virtual void set_dest_to_value(const std::string& word) = 0;
  virtual void add_value_to_dest(const std::string& word) = 0;  // one more value for '+' and '*'
  virtual void set_dest_to_true() = 0;
  virtual void set_dest_to_false() = 0;
  virtual void reset_dest() = 0;
  // Whether the word could be this argument's value (it converts and is one of the choices).
  virtual bool is_valid_value(const std::string& word) = 0;
  // Accepts the current action for the destination type, or throws ArgParseError.
  virtual bool valid_action() = 0;

  // Setters; each returns the argument so that calls chain.
  Argument& help(const std::string& help);
  // '0' no value, '1' exactly one, '+' one or more, '*' zero or more; must suit the action.
  Argument& nargs(char nargs);
  Argument& metavar(const std::string& metavar);
  Argument& choices(const std::vector<std::string>& choices);
  // Also sets nargs: '0' for the flag actions, '1' for STORE.
  Argument& action(Action action);
  Argument& required(bool required);
  Argument& default_value(const std::string& value);                // nargs '0', '1' or '?'
  Argument& default_value(const std::vector<std::string>& values);  // nargs '+' or '*'
  Argument& default_value(std::initializer_list<std::string> values);
  Argument& group_name(const std::string& group_name);
  Argument& show_in(ShowIn show_in);

  const std::string& long_option() const { return long_option_; }
  const std::string& short_option() const { return short_option_; }
  const std::string& help() const { return help_; }
  char nargs() const { return nargs_; }
  const std::string& metavar() const { return metavar_; }
  const std::vector<std::string>& choices() const { return choices_; }
  Action action() const { return action_; }
  const std::string& group_name() const { return group_name_; }
  ShowIn show_in() const { return show_in_; }
  bool default_set() const { return default_set_; }

  // --qcolor/-q, or the bare positional name.
  std::string name() const;
  // Empty without a default, the value for one, "{a, b}" for several.
  std::string default_value() const;
  // The first name does not begin with '-'.
  bool positional() const;
  // Positional arguments are always required.
  bool required() const;

 protected:
  // Lets the parser hold '?' (zero or one value), which the nargs setter refuses.
  void set_nargs_unchecked(char nargs) { nargs_ = nargs; }

 private:
  std::vector<std::string> default_values_;
  std::string long_option_;   // first name: --qcolor, or a positional name
  std::string short_option_;  // -q, or empty
  std::string help_;
  std::string metavar_;       // first name without leading dashes, upper-cased
  char nargs_ = '1';
  std::vector<std::string> choices_;  // empty: any value
  Action action_ = Action::STORE;
  bool required_ = false;
  std::string group_name_;
  ShowIn show_in_ = ShowIn::USAGE;
  bool default_set_ = false;
};

// The run of '-' at the start of `s`, and the rest.
std::pair<std::string, std::string> split_leading_dashes(const std::string& s);
// Whether `word` is an option word: it equals a registered option string, or starts with a
// registered two-character option such as -q (so -qfoo is -q with its value attached).
bool is_argument(const std::string& word, const OptionMap& options);
// Empty choices accept every value.
bool is_valid_choice(const std::string& value, const std::vector<std::string>& choices);
std::string toupper(const std::string& s);
std::string tolower(const std::string& s);
// A new[] copy of a C string; the caller frees it with delete[].
char* strdup(const char* s);
// The part after the last backslash (a forward slash is not a separator).
std::string basename(const std::string& path);

// The elements with `separator` between them.
template <typename Container>
std::string join(const Container& container, const std::string& separator) {
  std::ostringstream out;
  bool first = true;
  for (const auto& element : container) {
    if (!first) out << separator;
    out << element;
    first = false;
  }
  return out.str();
}
template <typename T>
std::string join(std::initializer_list<T> elements, const std::string& separator) {
  return join<std::initializer_list<T>>(elements, separator);
}

}  // namespace argparse
