// The base of every ovogain command: its name and descriptions, its own argument parser, and the
// work it does once the command line is parsed.
#pragma once

#include <string>

#include <avif/avif.h>

#include "argparse/src/argparse.h"

namespace avif {

class ProgramCommand {
 public:
  ProgramCommand(const std::string& name, const std::string& short_description,
                 const std::string& long_description);
  virtual ~ProgramCommand() = default;
  ProgramCommand(const ProgramCommand&) = delete;
  ProgramCommand& operator=(const ProgramCommand&) = delete;

  // The command's work, once its options are parsed.
  virtual avifResult Run() = 0;
  // The file the command writes, once its options are parsed; empty for one that writes none.
  virtual std::string OutputFilename() const { return std::string(); }

  // Parses the words from the command name on (word 0 is the name). A parse error, -h or --help
  // end the process here, with status 1 or 0.
  avifResult ParseArgs(int argc, const char* const argv[]);
  // The command's full help on standard output.
  void PrintUsage();

  std::string name() const { return name_; }
  std::string short_description() const { return short_description_; }

 protected:
  argparse::ArgumentParser argparse_;

 private:
  std::string name_;
  std::string short_description_;
};

}  // namespace avif
