/*
 * Turns a list of command-line words into writes to the destinations bound to the registered
 * arguments. Arguments live in groups, and the parse walks these to apply defaults, index the
 * option names and queue the positionals. It then goes through the words once, and finally checks
 * that nothing mandatory is missing. The throwing overload taking a word list does this work;
 * parse_args wraps it and turns its exceptions into printed text and an exit code. Printing goes
 * through one shared formatter, which is pointed at this parser before each use.
 */
#include "argparse/src/argparse.h"

#include <cstdlib>
#include <deque>
#include <limits>
#include <set>

#include "argparse/src/check.h"

namespace argparse {

ArgumentParser::ArgumentParser(const std::string& prog, const std::string& description,
                               std::ostream& output)
    : description_(description),
      formatter_(std::make_unique<DefaultFormatter>(20, 80)),
      output_(output) {
  // The parameter hides the method of the same name, hence the explicit this.
  this->prog(prog, true);
  // add_argument on the parser appends to the front group, so this one must exist before any
  // argument is added.
  argument_groups_.emplace_back("arguments");
}

ArgumentParser::~ArgumentParser() = default;

ArgumentParser& ArgumentParser::prog(const std::string& name, bool basename) {
  prog_ = basename ? argparse::basename(name) : name;
  return *this;
}

ArgumentParser& ArgumentParser::description(const std::string& description) {
  description_ = description;
  return *this;
}

ArgumentParser& ArgumentParser::version(const std::string& version) {
  version_ = version;
  return *this;
}

ArgumentParser& ArgumentParser::epilog(const std::string& epilog) {
  epilog_ = epilog;
  return *this;
}

// Growing the vector can relocate the groups, which invalidates references to earlier ones.
// References to individual arguments survive, since the groups hold them through shared pointers.
ArgumentGroup& ArgumentParser::add_argument_group(const std::string& name) {
  argument_groups_.emplace_back(name);
  return argument_groups_.back();
}

void ArgumentParser::parse_args(int argc, const char* const argv[], int error_code,
                                int help_code, int version_code) {
  try {
    parse_args_throw(argc, argv);
  } catch (const ArgParseHelp&) {
    print_help();
    // std::exit does not destroy local objects, so a caller's file stream on the stack would lose
    // its buffered text without this flush.
    output_.flush();
    std::exit(help_code);
  } catch (const ArgParseVersion&) {
    print_version();
    output_.flush();
    std::exit(version_code);
  } catch (const ArgParseError& error) {
    // The message goes to standard output while the usage goes to output_, which may be another
    // stream, so both are flushed before exiting.
    std::cout << error.what() << "\n" << "\n";
    print_usage();
    std::cout.flush();
    output_.flush();
    std::exit(error_code);
  }
}

void ArgumentParser::parse_args_throw(int argc, const char* const argv[]) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  parse_args_throw(words);
}

// An argument with the HELP action under any name suppresses the automatic one. This also keeps a
// second parse from adding --help again, which would fail as a duplicate option name.
void ArgumentParser::add_help_option_if_unspecified() {
  for (const ArgumentGroup& group : argument_groups_) {
    for (const std::shared_ptr<Argument>& argument : group.arguments()) {
      if (argument->action() == Action::HELP) return;
    }
  }
  add_argument(help_, "--help", "-h").help("Shows this help message").action(Action::HELP);
}

// Recognizes a value glued to a two-character option: with "-q" registered, "-q50" yields that
// argument and the value "50". A bare "-q" is too short to match and is left to the exact lookup.
ArgumentParser::ShortArgInfo ArgumentParser::no_space_short_arg(const std::string& word,
                                                                const OptionMap& options) const {
  for (const auto& [key, argument] : options) {
    if (key.size() == 2 && word.size() > 2 && word.compare(0, 2, key) == 0) {
      return {true, argument, word.substr(2)};
    }
  }
  return {};
}

namespace {

std::string OptionNames(const Argument& argument) {
  std::string names = argument.long_option();
  if (!argument.short_option().empty()) names += "/" + argument.short_option();
  return names;
}

}  // namespace

void ArgumentParser::parse_args_throw(const std::vector<std::string>& words) {
  // Has to come before the option index is built, or --help would not be recognized.
  add_help_option_if_unspecified();

  for (const ArgumentGroup& group : argument_groups_) {
    for (const std::shared_ptr<Argument>& argument : group.arguments()) {
      // Defaults are written before any word is read, so values from the command line come later
      // and take precedence.
      if (argument->default_set()) argument->set_dest_to_default();
    }
  }

  OptionMap options;
  // Positionals queue in group order, then in order of registration within a group, so one in a
  // later group is filled after those of the first.
  std::deque<std::shared_ptr<Argument>> positionals;
  for (const ArgumentGroup& group : argument_groups_) {
    for (const std::shared_ptr<Argument>& argument : group.arguments()) {
      if (argument->positional()) {
        positionals.push_back(argument);
        continue;
      }
      for (const std::string& key : {argument->long_option(), argument->short_option()}) {
        if (key.empty()) continue;
        // Both spellings of an option map to the same argument. emplace reports false for a key
        // already present, which catches two arguments claiming one name.
        if (!options.emplace(key, argument).second) {
          throw ArgParseError("Option string '" + key + "' maps to multiple options");
        }
      }
    }
  }

  // Keyed by argument rather than by word, so that either spelling satisfies a required option.
  std::set<const Argument*> seen;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const ShortArgInfo info = no_space_short_arg(word, options);
    std::shared_ptr<Argument> argument;
    if (info.is_no_space_short_arg) {
      argument = info.argument;
    } else if (const auto found = options.find(word); found != options.end()) {
      argument = found->second;
    }

    // A word matching no option goes to the next waiting positional, even if it starts with a
    // dash; once the queue is empty it is an error.
    if (!argument) {
      if (positionals.empty()) {
        throw ArgParseError("Unexpected command-line argument '" + word + "'");
      }
      const std::shared_ptr<Argument> positional = positionals.front();
      positionals.pop_front();
      try {
        positional->set_dest_to_value(word);
      } catch (const ArgParseConversionError& error) {
        // Conversion errors do not say which argument they concern, so the name is appended and
        // the error thrown again.
        throw ArgParseConversionError(std::string(error.what()) + " for positional argument " +
                                      positional->name());
      }
      seen.insert(positional.get());
      continue;
    }

    seen.insert(argument.get());
    switch (argument->action()) {
      case Action::STORE_TRUE:
        argument->set_dest_to_true();
        break;
      case Action::STORE_FALSE:
        argument->set_dest_to_false();
        break;
      case Action::HELP:
        argument->set_dest_to_true();
        // Throwing here ends the parse before the check for missing arguments, so asking for help
        // works without the positionals.
        throw ArgParseHelp();
      case Action::VERSION:
        argument->set_dest_to_true();
        throw ArgParseVersion();
      case Action::STORE: {
        const char nargs = argument->nargs();
        std::size_t minimum = 0;
        std::size_t maximum = 0;
        switch (nargs) {
          case '1':
            minimum = maximum = 1;
            break;
          case '?':
            minimum = 0;
            maximum = 1;
            break;
          case '*':
            minimum = 0;
            maximum = std::numeric_limits<std::size_t>::max();
            break;
          case '+':
            minimum = 1;
            maximum = std::numeric_limits<std::size_t>::max();
            break;
          default:
            ARGPARSE_CHECK(!"nargs outside the value-count bounds");
        }
        std::vector<std::string> values;
        // An attached value counts toward the maximum: for an option taking one value, "-q50" is
        // complete and the next word is left alone.
        if (info.is_no_space_short_arg) values.push_back(info.value);
        std::size_t taken = 0;  // values taken from the following words
        while (values.size() < maximum) {
          const std::size_t next = i + 1 + taken;
          if (next >= words.size()) break;
          const std::string& candidate = words[next];
          // A word that does not fit ends the list without an error and is left for the outer
          // loop. For an integer option, "--qcolor abc" therefore fails below as a missing
          // argument, not as a bad conversion.
          if (is_argument(candidate, options) || !argument->is_valid_value(candidate)) break;
          values.push_back(candidate);
          ++taken;
        }
        if (values.size() < minimum) {
          if (nargs == '1') throw ArgParseError("Missing expected argument for " + word);
          throw ArgParseError("Expected at least " + std::to_string(minimum) + " value" +
                              (minimum > 1 ? "s" : "") + " for argument '" + word + "'" +
                              " (found " + std::to_string(values.size()) + ")");
        }
        // An attached value never went through the test in the loop above, so the choices are
        // checked here for every value.
        for (const std::string& value : values) {
          if (!is_valid_choice(value, argument->choices())) {
            throw ArgParseError("Unexpected option value '" + value + "' (expected one of: " +
                                join(argument->choices(), ", ") + ") for " + argument->name());
          }
        }
        try {
          if (nargs == '1') {
            argument->set_dest_to_value(values.front());
          } else if (nargs == '+' || nargs == '*') {
            for (const std::string& value : values) argument->add_value_to_dest(value);
          } else {
            throw ArgParseError(std::string("Unsupport nargs value '") + nargs + "'");
          }
        } catch (const ArgParseConversionError& error) {
          throw ArgParseConversionError(std::string(error.what()) + " for " +
                                        OptionNames(*argument));
        }
        // Skips only the words consumed after the option: one for "-q 50", none for "-q50".
        i += taken;
        break;
      }
      default:
        ARGPARSE_CHECK(!"unknown action at parse time");
    }
  }

  if (!positionals.empty()) {
    throw ArgParseError("Missing required positional argument: " + positionals.front()->name());
  }
  // Positionals were settled by the queue check, so this concerns options marked required. A
  // default does not satisfy it, because only words on the command line enter the seen set.
  for (const ArgumentGroup& group : argument_groups_) {
    for (const std::shared_ptr<Argument>& argument : group.arguments()) {
      if (argument->required() && seen.count(argument.get()) == 0) {
        throw ArgParseError("Missing required argument: " + OptionNames(*argument));
      }
    }
  }
}

// The parse reapplies defaults but resets nothing, so call this between two parses if destinations
// without a default must not keep earlier values.
void ArgumentParser::reset_destinations() {
  for (const ArgumentGroup& group : argument_groups_) {
    for (const std::shared_ptr<Argument>& argument : group.arguments()) argument->reset_dest();
  }
}

void ArgumentParser::print_usage() {
  formatter_->set_parser(this);
  output_ << formatter_->format_usage();
}

void ArgumentParser::print_help() {
  formatter_->set_parser(this);
  output_ << formatter_->format_usage() << formatter_->format_description()
          << formatter_->format_arguments() << formatter_->format_epilog();
}

void ArgumentParser::print_version() {
  formatter_->set_parser(this);
  output_ << formatter_->format_version();
}

}  // namespace argparse
