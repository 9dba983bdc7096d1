/*
 * Builds the usage, description, argument, epilog and version texts of the parser handed over
 * through set_parser, which has to come before the other calls because they read it through
 * parser(). The usage and argument texts walk the groups in order and take option names from
 * short_option_str and long_option_str, which add the metavar shape. Running text goes through
 * wrap_width, whose pieces carry their own line ends, so callers add just the indentation and join
 * them. Nothing is cached: a later call shows whatever the parser holds by then.
 */
#include "argparse/src/formatter.h"

#include "argparse/src/argparse.h"

namespace argparse {

Formatter::~Formatter() = default;

DefaultFormatter::DefaultFormatter(std::size_t option_name_width, std::size_t total_width)
    : option_name_width_(option_name_width), total_width_(total_width) {}

Formatter& DefaultFormatter::set_parser(ArgumentParser* parser) {
  // The pointer is kept without ownership, so the parser has to outlive the formatting calls.
  parser_ = parser;
  return *this;
}

const ArgumentParser& DefaultFormatter::parser() const {
  if (parser_ == nullptr) throw ArgParseError("parser not initialized in help formatter");
  return *parser_;
}

namespace {

std::string Concatenate(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

// Widths smaller than the column they are taken from leave no room; keep at least one column.
std::size_t Remaining(std::size_t total, std::size_t used) {
  return total > used ? total - used : 1;
}

}  // namespace

std::string DefaultFormatter::format_usage() const {
  const ArgumentParser& p = parser();
  std::string text = USAGE_PREFIX + p.prog();
  bool hidden = false;
  for (const ArgumentGroup& group : p.argument_groups()) {
    for (const std::shared_ptr<Argument>& argument : group.arguments()) {
      if (argument->show_in() != ShowIn::USAGE) {
        hidden = true;
        continue;
      }
      const bool required = argument->required();
      text += " ";
      if (!required) text += "[";
      const std::string short_text = short_option_str(*argument);
      text += short_text.empty() ? long_option_str(*argument) : short_text;
      if (!required) text += "]";
    }
  }
  if (hidden) text += " [OTHER_OPTIONS ...]";

  // The first line already contains the prefix and later ones are indented by its 7 characters, so
  // with a total width of 80 the text is wrapped at 73. Blanks inside a choice list such as {0, 8}
  // are no break points.
  const std::vector<std::string> pieces =
      wrap_width(text, Remaining(total_width_, USAGE_PREFIX.size()), {" [", " -"});
  std::string result;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) result += std::string(USAGE_PREFIX.size(), ' ');
    result += pieces[i];
  }
  return result + "\n";
}

std::string DefaultFormatter::format_description() const {
  return "\n" + Concatenate(wrap_width(parser().description(), total_width_, {" ", "/"})) + "\n";
}

std::string DefaultFormatter::format_arguments() const {
  const ArgumentParser& p = parser();
  std::string text;
  for (const ArgumentGroup& group : p.argument_groups()) {
    if (group.arguments().empty()) continue;
    text += "\n" + group.name() + ":" + "\n";
    for (const std::shared_ptr<Argument>& argument : group.arguments()) {
      const std::string short_text = short_option_str(*argument);
      const std::string long_text = long_option_str(*argument);
      std::string line = INDENT + short_text;
      if (!short_text.empty() && !long_text.empty()) line += ", ";
      line += long_text;
      std::size_t pos = line.size();
      // With a column of 20, an 18-character option text keeps its help on the same line, since 18
      // + 2 is not above 20; at 19 the help moves down. This test also keeps the unsigned
      // subtraction option_name_width_ - pos below from wrapping around.
      if (option_name_width_ < pos + OPTION_HELP_SLACK) {
        line += "\n";
        pos = 0;
      }
      // An empty help still yields one empty piece, so the line is padded to the help column and a
      // default text starts there.
      for (const std::string& piece : wrap_width(argument->help(),
                                                 Remaining(total_width_, option_name_width_),
                                                 {" ", "/"})) {
        line += std::string(option_name_width_ - pos, ' ') + piece;
        pos = 0;
      }
      // Added after wrapping, so a long default runs past the right edge.
      const std::string default_text = argument->default_value();
      if (!default_text.empty()) {
        if (!argument->help().empty()) line += " ";
        line += "(Default: " + default_text + ")";
      }
      text += line + "\n";
    }
    if (!group.epilog().empty()) {
      text += "\n";
      for (const std::string& piece :
           wrap_width(group.epilog(), Remaining(total_width_, INDENT.size()), {" ", "/"})) {
        text += INDENT + piece;
      }
      text += "\n";
    }
  }
  return text;
}

std::string DefaultFormatter::format_epilog() const {
  return "\n" + Concatenate(wrap_width(parser().epilog(), total_width_, {" ", "/"})) + "\n";
}

std::string DefaultFormatter::format_version() const { return parser().version() + "\n"; }

std::vector<std::string> wrap_width(const std::string& text, std::size_t width,
                                    const std::vector<std::string>& breaks) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  std::size_t last_break = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The test fires at the second character past the width, so a piece may hold width + 1
    // characters when the last is a break character. With width 6, "aaaa bbbb cccc" is first cut
    // at i = 7, back at last_break = 5, giving "aaaa " and leaving start at 5.
    if (i - start > width) {
      // Without a break point since `start` the stretch is cut at the width, so that no empty
      // pieces are made while it lasts.
      const std::size_t cut = last_break > start ? last_break : start + width;
      pieces.push_back(text.substr(start, cut - start) + "\n");
      start = cut;
    }
    for (const std::string& s : breaks) {
      if (!s.empty() && text.compare(i, s.size(), s) == 0) last_break = i + 1;
    }
    if (text[i] == '\n') {
      last_break = i + 1;
      pieces.push_back(text.substr(start, last_break - start));
      start = last_break;
    }
  }
  // Pushed even when empty, so the result has at least one piece: "" gives {""} and "ab\n" gives
  // {"ab\n", ""}.
  pieces.push_back(text.substr(start));
  return pieces;
}

std::string determine_metavar(const Argument& argument) {
  if (argument.positional() || argument.nargs() == '0') return "";
  const std::string m = argument.choices().empty()
                            ? argument.metavar()
                            : "{" + join(argument.choices(), ", ") + "}";
  switch (argument.nargs()) {
    case '1':
      return m;
    case '?':
      return "[" + m + "]";
    case '+':
      return m + " [" + m + " ...]";
    case '*':
      return "[" + m + " [" + m + " ...]]";
    default:
      return "";
  }
}

std::string long_option_str(const Argument& argument) {
  if (argument.nargs() == '0' || argument.positional()) return argument.long_option();
  return argument.long_option() + " " + determine_metavar(argument);
}

std::string short_option_str(const Argument& argument) {
  if (argument.short_option().empty()) return "";
  if (argument.nargs() == '0' || argument.positional()) return argument.short_option();
  return argument.short_option() + " " + determine_metavar(argument);
}

}  // namespace argparse
