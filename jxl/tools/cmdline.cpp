/*
 * Walks the command line once, handing each argument to the first registered record that matches
 * it, and prints the help from the same list. Records are held in registration order, which
 * decides both which positional is filled first and how the help is laid out. The verbosity that
 * Parse counts decides what PrintHelp and VerbosePrintf let through, so both are meant to run
 * after it.
 */
#include "jxl/tools/cmdline.h"

#include <cstdarg>

namespace jpegxl::tools {

bool CommandLineParser::Parse(int argc, const char* argv[]) {
  if (argc == 0) return true;
  program_name_ = argv[0];
  bool parse_options = true;
  int i = 1;
  while (i < argc) {
    const char* arg = argv[i];
    // Checked before the state of "--" and before the records, so -h asks for help even after
    // "--". Parsing goes on, and a later bad argument still makes the result false.
    if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
      help = true;
      ++i;
      continue;
    }
    // -v counts here and is then offered to the records too: a program that accepts it
    // registers a flag of that name.
    if (strcmp(arg, "-v") == 0 || strcmp(arg, "--verbose") == 0) ++verbosity;
    if (strcmp(arg, "--") == 0) {
      parse_options = false;
      ++i;
      continue;
    }
    // A lone dash and everything after "--" can only fill the next unfilled positional.
    const bool as_option = parse_options && strcmp(arg, "-") != 0;
    CmdOptionInterface* taker = nullptr;
    // The first match wins: a filled positional stops matching, so the next plain word falls to
    // the one registered after it.
    for (const auto& option : option_list_) {
      if (option->Match(arg, as_option)) {
        taker = option.get();
        break;
      }
    }
    if (taker == nullptr) {
      fprintf(stderr, "Unknown argument: %s\n", arg);
      return false;
    }
    // The record moves i past its value as well, while arg still names the option for the message.
    if (!taker->Parse(argc, argv, &i)) {
      fprintf(stderr, "Error parsing flag %s\n", arg);
      return false;
    }
  }
  return true;
}

void CommandLineParser::PrintHelp() const {
  fprintf(stdout, "Usage: %s", program_name_ != nullptr ? program_name_ : "command");
  for (const auto& option : option_list_) {
    if (!option->positional() || option->verbosity_level() > verbosity) continue;
    fprintf(stdout, option->required() ? " %s" : " [%s]", option->help_flags().c_str());
  }
  fprintf(stdout, " [OPTIONS...]\n");

  if (option_list_.empty()) {
    fprintf(stdout, "\n -h, --help\n    Prints this help message. All options are shown above.\n");
    return;
  }
  bool all_shown = true;
  int max_level = 0;
  for (const auto& option : option_list_) {
    // Hidden records count too, since the closing line must name the highest level there is.
    if (option->verbosity_level() > max_level) max_level = option->verbosity_level();
    if (option->verbosity_level() > verbosity) {
      all_shown = false;
      continue;
    }
    if (option->help_only()) {
      fprintf(stdout, "%s\n", option->help_text());
      continue;
    }
    fprintf(stdout, " %s\n", option->help_flags().c_str());
    if (option->help_text() != nullptr) fprintf(stdout, "    %s\n", option->help_text());
  }
  fprintf(stdout, "\n -h, --help\n    Prints this help message. ");
  if (all_shown) {
    fprintf(stdout, "All options are shown above.\n");
  } else {
    fprintf(stdout, "Add -v (up to a total of %i times) to see more options.\n", max_level);
  }
}

void CommandLineParser::VerbosePrintf(int level, const char* format, ...) const {
  if (verbosity < level) return;
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fflush(stderr);
}

}  // namespace jpegxl::tools
