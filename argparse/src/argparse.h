// Command-line argument parser: typed destinations with provenance, actions, value counts,
// choices, defaults, argument groups and formatted help.
//
// Usage:
//
//   argparse::ArgValue<std::string> input;
//   argparse::ArgValue<int> quality;
//   argparse::ArgValue<bool> verbose;
//
//   argparse::ArgumentParser parser("ovogain tonemap", "Tone map an image.\n", std::cout);
//   parser.add_argument(input, "input_image");                    // positional, required
//   parser.add_argument(quality, "--qcolor", "-q")                // -q 50, -q50 or --qcolor 50
//       .help("Quality (0-100, where 100 is lossless)")
//       .default_value("60");
//   parser.add_argument(verbose, "--verbose")
//       .action(argparse::Action::STORE_TRUE)
//       .default_value("false");
//   argparse::ArgumentGroup& group = parser.add_argument_group("advanced options");
//   group.add_argument<int, MyConverter>(jobs, "--jobs", "-j").default_value("all");
//
//   // Prints the help and exits with 0 for -h/--help; prints the message, an empty line and the
//   // usage on standard output and exits with 1 for a bad command line.
//   parser.parse_args(argc, argv, 1, 0, 0);
//   // Or: parser.parse_args_throw(words) throws ArgParseError / ArgParseHelp / ArgParseVersion.
//
//   if (quality.provenance() == argparse::Provenance::COMMAND_LINE) ... quality.value() ...
//
// A converter is a class with `ConvertedValue<T> from_str(const std::string&)` and
// `std::vector<std::string> default_choices()` (empty: any value); see value.h.
// Destinations must outlive the parser's use of them. Option words: a long option and its
// value are separate words (no --opt=value); a short option takes its value attached or as the
// next word; a following word is a value only if it is not an option word, converts and is
// one of the choices.
#pragma once

#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "argparse/src/argument.h"
#include "argparse/src/errors.h"
#include "argparse/src/formatter.h"
#include "argparse/src/single_value_argument.h"
#include "argparse/src/value.h"

namespace argparse {

// A named list of arguments, listed under its name in the help. Copies share the arguments.
class ArgumentGroup {
 public:
  explicit ArgumentGroup(const std::string& name) : name_(name) {}

  const std::string& name() const { return name_; }
  ArgumentGroup& epilog(const std::string& epilog) {
    epilog_ = epilog;
    return *this;
  }
  const std::string& epilog() const { return epilog_; }
  const std::vector<std::shared_ptr<Argument>>& arguments() const { return arguments_; }

  template <typename T, typename Converter = DefaultConverter<T>>
  Argument& add_argument(ArgValue<T>& destination, const std::string& long_option,
                         const std::string& short_option = "") {
    std::shared_ptr<Argument> argument =
        make_singlevalue_argument<T, Converter>(destination, long_option, short_option);
    arguments_.push_back(argument);
    argument->group_name(name_);
    return *argument;
  }

 private:
  std::string name_;
  std::string epilog_;
  std::vector<std::shared_ptr<Argument>> arguments_;
};

class ArgumentParser {
 public:
  // Result of the attached-value test of one word (-q50).
  struct ShortArgInfo {
    bool is_no_space_short_arg = false;
    std::shared_ptr<Argument> argument;
    std::string value;
  };

  // The program name is cut to its base name; help, usage and version go to `output`. Uses a
  // DefaultFormatter with an option column of 20 and a total width of 80.
  ArgumentParser(const std::string& prog, const std::string& description,
                 std::ostream& output = std::cout);
  ArgumentParser(const ArgumentParser&) = delete;
  ArgumentParser& operator=(const ArgumentParser&) = delete;
  ~ArgumentParser();

  ArgumentParser& prog(const std::string& name, bool basename);
  const std::string& prog() const { return prog_; }
  ArgumentParser& description(const std::string& description);
  const std::string& description() const { return description_; }
  ArgumentParser& version(const std::string& version);
  const std::string& version() const { return version_; }
  ArgumentParser& epilog(const std::string& epilog);
  const std::string& epilog() const { return epilog_; }

  // Adds to the first group, "arguments".
  template <typename T, typename Converter = DefaultConverter<T>>
  Argument& add_argument(ArgValue<T>& destination, const std::string& long_option,
                         const std::string& short_option = "") {
    return argument_groups_.front().template add_argument<T, Converter>(destination, long_option,
                                                                        short_option);
  }
  // The reference stays valid until the next group is added.
  ArgumentGroup& add_argument_group(const std::string& name);
  std::vector<ArgumentGroup> argument_groups() const { return argument_groups_; }

  // Parses argv[1..argc-1]. Help and version print and exit with their codes; a bad command
  // line prints the message, an empty line and the usage on standard output and exits with
  // `error_code`. Returns only after a successful parse.
  void parse_args(int argc, const char* const argv[], int error_code = 1, int help_code = 0,
                  int version_code = 0);
  void parse_args_throw(int argc, const char* const argv[]);
  // The words after the program name; every outcome but success is an exception.
  void parse_args_throw(const std::vector<std::string>& words);

  void reset_destinations();

  void print_usage();
  void print_help();  // usage, description, arguments, epilog
  void print_version();

  // Steps of the parse.
  void add_help_option_if_unspecified();
  ShortArgInfo no_space_short_arg(const std::string& word, const OptionMap& options) const;

 private:
  std::string prog_;
  std::string description_;
  std::string epilog_;
  std::string version_;
  std::vector<ArgumentGroup> argument_groups_;
  std::unique_ptr<Formatter> formatter_;
  std::ostream& output_;
  ArgValue<bool> help_;  // written by the automatic --help
};

}  // namespace argparse
