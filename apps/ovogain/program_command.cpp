/*
 * Hands each command's name and descriptions to its own argument parser, which then does the
 * parsing and prints the help.
 */
#include "apps/ovogain/program_command.h"

#include <iostream>

namespace avif {

ProgramCommand::ProgramCommand(const std::string& name, const std::string& short_description,
                               const std::string& long_description)
    : argparse_("ovogain " + name, short_description + ".\n" + long_description, std::cout),
      name_(name),
      short_description_(short_description) {}

// Returning at all means that parsing succeeded, so Run may follow.
avifResult ProgramCommand::ParseArgs(int argc, const char* const argv[]) {
  argparse_.parse_args(argc, argv, /*error_code=*/1, /*help_code=*/0, /*version_code=*/0);
  return AVIF_RESULT_OK;
}

void ProgramCommand::PrintUsage() { argparse_.print_help(); }

}  // namespace avif
