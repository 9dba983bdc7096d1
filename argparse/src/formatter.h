// Help, usage and version texts of a parser, laid out in two columns on a fixed width.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "argparse/src/argument.h"

namespace argparse {

class ArgumentParser;

inline const std::string INDENT = "  ";
inline const std::string USAGE_PREFIX = "usage: ";
// The least gap between an option's text and its help column.
inline constexpr std::size_t OPTION_HELP_SLACK = 2;

// Turns a parser's groups and arguments into texts. Every format_ call needs set_parser first.
class Formatter {
 public:
  virtual ~Formatter();
  virtual Formatter& set_parser(ArgumentParser* parser) = 0;
  virtual std::string format_usage() const = 0;
  virtual std::string format_description() const = 0;
  virtual std::string format_arguments() const = 0;
  virtual std::string format_epilog() const = 0;
  virtual std::string format_version() const = 0;
};

// Option names in a column of `option_name_width` characters, their help wrapped to the rest of
// `total_width`; usage lines continue indented under the program name.
class DefaultFormatter : public Formatter {
 public:
  DefaultFormatter(std::size_t option_name_width, std::size_t total_width);
  Formatter& set_parser(ArgumentParser* parser) override;
  std::string format_usage() const override;
  std::string format_description() const override;
  std::string format_arguments() const override;
  std::string format_epilog() const override;
  std::string format_version() const override;

 private:
  const ArgumentParser& parser() const;  // throws when no parser is set

  std::size_t option_name_width_;
  std::size_t total_width_;
  ArgumentParser* parser_ = nullptr;
};

// Splits `text` into pieces of about `width` characters, breaking after the first character of
// any of `breaks` and at line breaks. Every piece but the last ends with "\n"; a broken piece keeps
// its trailing break character. A stretch without break points is cut at `width`.
std::vector<std::string> wrap_width(const std::string& text, std::size_t width,
                                    const std::vector<std::string>& breaks);
// "--qcolor QCOLOR" (no metavar for positionals and nargs '0').
std::string long_option_str(const Argument& argument);
// "-q QCOLOR", or empty without a short option.
std::string short_option_str(const Argument& argument);
// The metavar (or "{a, b}" for choices) shaped by nargs: M, [M], M [M ...], [M [M ...]].
std::string determine_metavar(const Argument& argument);

}  // namespace argparse
