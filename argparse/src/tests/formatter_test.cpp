// The help, usage and version texts, compared byte for byte: programs script against them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "argparse/src/argparse.h"

namespace argparse_test {
namespace {

using argparse::Action;
using argparse::ArgParseError;
using argparse::ArgParseHelp;
using argparse::ArgumentParser;
using argparse::ArgValue;

// Spells out padding in the expected texts: 20 for a line that starts at the help column,
// otherwise 20 minus the option text. "  base_image" has 12 characters, hence Blanks(8).
std::string Blanks(std::size_t count) { return std::string(count, ' '); }

// A subcommand-like parser: positionals with empty help (one too long for the option column),
// wrapped helps, a default after a wrapped help, choices as metavar, a flag, and a second group
// with an epilog.
struct CombineLike {
  // Member order matters: the stream and the destinations are declared before the parser, so they
  // exist when it is built and are destroyed after it. The parser's arguments hold references to
  // these destinations.
  std::ostringstream out;
  ArgValue<std::string> base, output, jobs;
  ArgValue<int> downscaling, depth, quality;
  ArgValue<bool> ignore_profile;
  // The description ends with its own line break, which becomes an extra blank line in the help
  // page.
  ArgumentParser parser{"ovogain combine",
                        "Create an AVIF image with a gain map from a base image and an alternate "
                        "image.\n",
                        out};

  CombineLike() {
    parser.add_argument(base, "base_image");
    // Two indent characters plus 17 make 19, one too many for a column of 20 with a gap of 2, so
    // even the empty help moves to its own line.
    parser.add_argument(output, "output_image.avif");
    parser.add_argument(downscaling, "--downscaling")
        .help("A point of the gain map covers this many pixels of the base image in each "
              "direction, rounded up")
        .default_value("1");
    // Has no default, so its help line ends without a "(Default: ...)" part, and its choices take
    // the place of the metavar.
    parser.add_argument(depth, "--depth", "-d")
        .help("Output depth (0 = automatic)")
        .choices({"0", "8", "10", "12"});
    parser.add_argument(quality, "--qcolor", "-q")
        .help("Quality (0-100, where 100 is lossless)")
        .default_value("60");
    // With the indent the option text is 18 characters long, the longest that still shares a line
    // with its help.
    parser.add_argument(ignore_profile, "--ignore-profile")
        .help("If the input file contains an embedded color profile, ignore it (no-op if absent)")
        .action(Action::STORE_TRUE)
        .default_value("false");
    argparse::ArgumentGroup& advanced = parser.add_argument_group("advanced options");
    advanced.epilog("See the manual for more.");
    advanced.add_argument(jobs, "--jobs", "-j")
        .help("Number of jobs (worker threads), or 'all' to potentially use as many cores as "
              "possible.")
        .default_value("all");
  }
};

// The text is wrapped at 73. The first line holds 52 characters, and "[--downscaling DOWNSCALING]"
// would bring it to 79, so it starts the next one. The -h entry stands before -j because it
// belongs to the first group, although it is added later, during a parse.
const std::string kCombineUsage =
    "usage: ovogain combine base_image output_image.avif \n"
    "       [--downscaling DOWNSCALING] [-d {0, 8, 10, 12}] [-q QCOLOR] \n"
    "       [--ignore-profile] [-h] [-j JOBS]\n";

TEST(ArgparseFormatter, HelpPageIsExact) {
  CombineLike c;
  // The parse has to come first, since it adds the help option. It throws without printing
  // anything and before the missing positionals are reported; print_help then writes the one page
  // compared below.
  EXPECT_THROW(c.parser.parse_args_throw({"-h"}), ArgParseHelp);
  c.parser.print_help();
  // The help texts wrap at 60, the 80 columns less the option column. The line ending in "ignore "
  // holds 61 characters because the break blank may stand one past the width. The two blank lines
  // before "arguments:" come from the line break that format_description appends and the one that
  // opens a group.
  const std::string expected =
      kCombineUsage +
      "\n"
      "Create an AVIF image with a gain map from a base image and an alternate image.\n"
      "\n"
      "\n"
      "arguments:\n"
      "  base_image" + Blanks(8) + "\n"
      "  output_image.avif\n" +
      Blanks(20) + "\n"
      "  --downscaling DOWNSCALING\n" +
      Blanks(20) + "A point of the gain map covers this many pixels of the base \n" +
      Blanks(20) + "image in each direction, rounded up (Default: 1)\n"
      "  -d {0, 8, 10, 12}, --depth {0, 8, 10, 12}\n" +
      Blanks(20) + "Output depth (0 = automatic)\n"
      "  -q QCOLOR, --qcolor QCOLOR\n" +
      Blanks(20) + "Quality (0-100, where 100 is lossless) (Default: 60)\n"
      "  --ignore-profile  If the input file contains an embedded color profile, ignore \n" +
      Blanks(20) + "it (no-op if absent) (Default: false)\n"
      "  -h, --help" + Blanks(8) + "Shows this help message\n"
      "\n"
      "advanced options:\n"
      "  -j JOBS, --jobs JOBS\n" +
      Blanks(20) + "Number of jobs (worker threads), or 'all' to potentially use \n" +
      Blanks(20) + "as many cores as possible. (Default: all)\n"
      "\n"
      "  See the manual for more.\n"
      "\n"
      "\n";
  EXPECT_EQ(c.out.str(), expected);
}

// The expected text is written out again instead of using kCombineUsage, which contains the [-h]
// that a parse would add.
TEST(ArgparseFormatter, UsageAloneAndBeforeTheHelpOptionExists) {
  CombineLike c;
  c.parser.print_usage();
  // Before a parse there is no -h yet.
  EXPECT_EQ(c.out.str(),
            "usage: ovogain combine base_image output_image.avif \n"
            "       [--downscaling DOWNSCALING] [-d {0, 8, 10, 12}] [-q QCOLOR] \n"
            "       [--ignore-profile] [-j JOBS]\n");
}

TEST(ArgparseFormatter, EmptyHelpsLongDefaultsAndTheEpilog) {
  std::ostringstream out;
  ArgValue<std::string> nodefault, longdefault;
  ArgValue<bool> flag;
  // The usage line shows prog.exe: the folders up to the last backslash are dropped. The empty
  // description still contributes its two line breaks.
  ArgumentParser parser("C:\\tools\\prog.exe", "", out);
  // The epilog wraps at the full 80 columns. Slashes are break points too, but the blank after
  // "program" is the last one that fits.
  parser.epilog("Examples live in the manual, under doc/examples/command-lines/ for this "
                "program and its siblings.");
  parser.add_argument(nodefault, "--plain", "-p");
  // The default text is not wrapped, even past the right edge.
  parser.add_argument(longdefault, "--where", "-w")
      .help("Folder")
      .default_value("/a/very/long/default/path/that/goes/on/and/on/past/the/right/edge/x");
  // With no help text, the default starts right at the help column with no blank before it: 9
  // characters of option text and 11 of padding.
  parser.add_argument(flag, "--quiet").action(Action::STORE_TRUE).default_value("false");
  EXPECT_THROW(parser.parse_args_throw({"--help"}), ArgParseHelp);
  parser.print_help();
  const std::string expected =
      "usage: prog.exe [-p PLAIN] [-w WHERE] [--quiet] [-h]\n"
      "\n"
      "\n"
      "\n"
      "arguments:\n"
      "  -p PLAIN, --plain PLAIN\n" +
      Blanks(20) + "\n"
      "  -w WHERE, --where WHERE\n" +
      Blanks(20) +
      "Folder (Default: /a/very/long/default/path/that/goes/on/and/on/past/the/right/edge/x)\n"
      "  --quiet" + Blanks(11) + "(Default: false)\n"
      "  -h, --help" + Blanks(8) + "Shows this help message\n"
      "\n"
      "Examples live in the manual, under doc/examples/command-lines/ for this program \n"
      "and its siblings.\n";
  EXPECT_EQ(out.str(), expected);
}

// Checks both sides of the column limit: 19 + 2 exceeds 20 and sends the help to the next line,
// while 16 + 2 fits and leaves 4 blanks. A group without arguments leaves no heading behind.
TEST(ArgparseFormatter, OptionTextsAroundTheColumnAndEmptyGroups) {
  std::ostringstream out;
  ArgValue<int> a, b;
  ArgumentParser parser("p", "d", out);
  parser.add_argument(a, "--abc", "-a").help("same line");    // "  -a ABC, --abc ABC": 19
  parser.add_argument(b, "--ab", "-b").help("same line too");  // "  -b AB, --ab AB": 16
  parser.add_argument_group("empty group");                   // not listed
  argparse::ArgumentGroup& g = parser.add_argument_group("g");
  ArgValue<int> c;
  g.add_argument(c, "--abcdefghijklmn").help("x");             // 32 characters
  // A formatter of its own, attached by hand, lets the sections be checked one at a time. No parse
  // has run, so no help option is listed.
  argparse::DefaultFormatter formatter(20, 80);
  formatter.set_parser(&parser);
  EXPECT_EQ(formatter.format_arguments(),
            "\narguments:\n"
            "  -a ABC, --abc ABC\n" + Blanks(20) + "same line\n"
            "  -b AB, --ab AB" + Blanks(4) + "same line too\n"
            "\ng:\n"
            "  --abcdefghijklmn ABCDEFGHIJKLMN\n" + Blanks(20) + "x\n");
  EXPECT_EQ(formatter.format_description(), "\nd\n");
  // An unset epilog is not skipped; it still gives two line breaks.
  EXPECT_EQ(formatter.format_epilog(), "\n\n");
}

// A HELP_ONLY argument is left out of the usage line, where [OTHER_OPTIONS ...] at the very end
// stands for it, and appears in the help body as usual.
TEST(ArgparseFormatter, HiddenArgumentsAndVersion) {
  std::ostringstream out;
  ArgValue<int> shown, hidden;
  ArgValue<bool> version;
  ArgumentParser parser("tool", "", out);
  parser.version("tool 1.2.3");
  parser.add_argument(shown, "--shown", "-s").help("listed");
  parser.add_argument(hidden, "--hidden").help("in the help only").show_in(argparse::ShowIn::HELP_ONLY);
  parser.add_argument(version, "--version").action(Action::VERSION).help("Print the version");
  EXPECT_THROW(parser.parse_args_throw({"--version"}), argparse::ArgParseVersion);
  // The destination is already true when the exception ends the parse, so a program can also read
  // the request from its own value.
  EXPECT_TRUE(version.value());
  parser.print_usage();
  parser.print_version();
  EXPECT_EQ(out.str(),
            "usage: tool [-s SHOWN] [--version] [-h] [OTHER_OPTIONS ...]\n"
            "tool 1.2.3\n");
  // Empties the stream so that the search below sees the help page alone.
  out.str("");
  parser.print_help();
  EXPECT_NE(out.str().find("  --hidden HIDDEN   in the help only\n"), std::string::npos)
      << out.str();
}

TEST(ArgparseFormatter, MetavarsByCountAndChoices) {
  // Opens the protected set_nargs_unchecked to the test, because the public nargs setter refuses
  // '?'. The inherited constructors keep it usable like its base.
  struct Counted : argparse::SingleValueArgument<int> {
    using SingleValueArgument::SingleValueArgument;
    void zero_or_one() { set_nargs_unchecked('?'); }
  };
  ArgValue<int> value;
  struct Case {
    char nargs;
    bool with_choices;
    const char* long_text;
    const char* short_text;
  };
  const Case cases[] = {
      {'1', false, "--max-headroom MAX-HEADROOM", "-m MAX-HEADROOM"},
      {'?', false, "--max-headroom [MAX-HEADROOM]", "-m [MAX-HEADROOM]"},
      {'+', false, "--max-headroom MAX-HEADROOM [MAX-HEADROOM ...]",
       "-m MAX-HEADROOM [MAX-HEADROOM ...]"},
      {'*', false, "--max-headroom [MAX-HEADROOM [MAX-HEADROOM ...]]",
       "-m [MAX-HEADROOM [MAX-HEADROOM ...]]"},
      {'1', true, "--max-headroom {1, 2}", "-m {1, 2}"},
      {'+', true, "--max-headroom {1, 2} [{1, 2} ...]", "-m {1, 2} [{1, 2} ...]"},
  };
  for (const Case& c : cases) {
    // Built anew for each row so that a count or choice list does not carry over. Sharing one
    // destination does no harm here, as nothing is stored.
    Counted argument(value, "--max-headroom", "-m");
    if (c.nargs == '?') {
      argument.zero_or_one();
    } else {
      argument.nargs(c.nargs);
    }
    // The choice list replaces the metavar wherever it occurs, so '+' shows {1, 2} twice.
    if (c.with_choices) argument.choices({"1", "2"});
    EXPECT_EQ(argparse::long_option_str(argument), c.long_text) << c.nargs;
    EXPECT_EQ(argparse::short_option_str(argument), c.short_text) << c.nargs;
  }
  ArgValue<bool> flag_value;
  argparse::SingleValueArgument<bool> flag(flag_value, "--flag", "-f");
  // The action also sets nargs to '0', and that is what removes the metavar from both option
  // texts.
  flag.action(Action::STORE_TRUE);
  EXPECT_EQ(argparse::determine_metavar(flag), "");
  EXPECT_EQ(argparse::long_option_str(flag), "--flag");
  EXPECT_EQ(argparse::short_option_str(flag), "-f");
  // A positional keeps nargs '1', yet shows its bare name: being positional is enough to drop the
  // metavar.
  argparse::SingleValueArgument<int> positional(value, "input_image", "");
  EXPECT_EQ(argparse::determine_metavar(positional), "");
  EXPECT_EQ(argparse::long_option_str(positional), "input_image");
  EXPECT_EQ(argparse::short_option_str(positional), "");
}

// Joining the pieces and removing the added line ends gives the text back, since break characters
// stay at the end of their piece. For "ab cdefghijkl" at width 4, the first cut falls after the
// blank at 3; from there no break point follows, so the cuts come at 7 and 11 and leave "kl".
TEST(ArgparseFormatter, WrapWidthTable) {
  struct Case {
    std::string text;
    std::size_t width;
    std::vector<std::string> breaks, pieces;
  };
  const Case cases[] = {
      {"", 10, {" "}, {""}},
      {"abc def", 10, {" "}, {"abc def"}},
      {"aaaa bbbb cccc", 6, {" "}, {"aaaa \n", "bbbb \n", "cccc"}},
      {"path/to/file", 5, {" ", "/"}, {"path/\n", "to/\n", "file"}},
      {"ab\ncd", 10, {" "}, {"ab\n", "cd"}},
      {"ab\n", 10, {" "}, {"ab\n", ""}},
      // The width is tested before the break at the same index.
      {"a bc d", 3, {" "}, {"a \n", "bc d"}},
      // Breaking after the first character of a two-character break string.
      {"usage: p [-a A] [-b B]", 10, {" [", " -"}, {"usage: p \n", "[-a A] \n", "[-b B]"}},
      // A stretch without a break point is cut at the width.
      {"abcdefghij", 4, {" "}, {"abcd\n", "efgh\n", "ij"}},
      {"ab cdefghijkl", 4, {" "}, {"ab \n", "cdef\n", "ghij\n", "kl"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(argparse::wrap_width(c.text, c.width, c.breaks), c.pieces) << c.text;
  }
}

// Runs the five format_ calls through member pointers, so that none can skip the parser check. The
// pointers share one signature, which lets the braced list deduce its type.
TEST(ArgparseFormatter, RefusesToFormatWithoutAParser) {
  argparse::DefaultFormatter formatter(20, 80);
  for (auto call : {&argparse::DefaultFormatter::format_usage,
                    &argparse::DefaultFormatter::format_description,
                    &argparse::DefaultFormatter::format_arguments,
                    &argparse::DefaultFormatter::format_epilog,
                    &argparse::DefaultFormatter::format_version}) {
    try {
      (formatter.*call)();
      // Records the failure without leaving the loop, so the remaining calls are still tried.
      ADD_FAILURE() << "formatted without a parser";
    } catch (const ArgParseError& error) {
      EXPECT_STREQ(error.what(), "parser not initialized in help formatter");
    }
  }
}

}  // namespace
}  // namespace argparse_test
