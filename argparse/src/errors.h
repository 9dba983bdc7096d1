// The exceptions through which every outcome of a parse other than success travels.
#pragma once

#include <stdexcept>
#include <string>

namespace argparse {

// A problem with the command line or a misuse of the argument setters; carries the message.
class ArgParseError : public std::runtime_error {
 public:
  explicit ArgParseError(const char* message) : std::runtime_error(message) {}
  explicit ArgParseError(const std::string& message) : std::runtime_error(message) {}
};

// A value that its converter refused. The parser re-throws it with the option's name added.
class ArgParseConversionError : public ArgParseError {
 public:
  using ArgParseError::ArgParseError;
};

// Thrown by value to end a parse early: the help option or the version option was given.
struct ArgParseHelp {};
struct ArgParseVersion {};

}  // namespace argparse
