/*
 * Tests the command line parser against a small option table, comparing stored values, counters
 * and the exact text printed. Table ties a parser to the Options it writes into; ParseWith feeds
 * it a command line and captures standard error, while HelpAt captures the help at a chosen
 * verbosity. Because results are compared word for word, a change to a message, an option's level
 * or the order of registration shows up here as a failure.
 */
#include "jxl/tools/cmdline.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jxl/tools/args.h"

namespace jpegxl::tools {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// A small table shaped like a real program's: two positionals, flags and value options of every
// shared type, headings, and options hidden behind one and two -v.
struct Options {
  // Stays null until a positional is filled; Str turns that into "(null)" for comparison.
  const char* input = nullptr;
  const char* output = nullptr;
  bool version = false;
  bool verbose = false;
  // Starts true because --loud is a flag that clears its target.
  bool quiet = true;
  // A user can also type -1, so the value alone does not tell whether the option was given.
  int num_threads = -1;
  uint32_t downsampling = 1;
  uint64_t num_reps = 1;
  double display_nits = 0.0;
  std::string color_space;
};

// The records keep raw pointers into opt, so parser and options have to live and die together. The
// parser cannot be copied, which keeps Table from being copied away from those pointers.
struct Table {
  CommandLineParser parser;
  Options opt;
  int threads_id = -1;

  Table() {
    // INPUT is registered before OUTPUT and so takes the first plain word.
    parser.AddPositional("INPUT", true, "The input file.", &opt.input, 0);
    parser.AddPositional("OUTPUT", false, "The output file.", &opt.output, 0);
    parser.AddHelpLine("\nBasic options:", 0);
    parser.AddFlag('V', "version", "Print version.", &opt.version, &SetBooleanTrue, 0);
    // The parser counts -v by itself but still needs a record to consume it; without this one, -v
    // would end as an unknown argument.
    parser.AddFlag('v', "verbose", "More output.", &opt.verbose, &SetBooleanTrue, 0);
    // With no short name only "--loud" matches, and the null help text leaves a single line in the
    // listing.
    parser.AddFlag('\0', "loud", nullptr, &opt.quiet, &SetBooleanFalse, 0);
    threads_id = parser.AddOptionValue('\0', "num_threads", "N", "Worker threads.",
                                       &opt.num_threads, &ParseSigned, 0);
    parser.AddOptionValue('s', "downsampling", "1|2|4|8", "Downsampling.", &opt.downsampling,
                          &ParseUint32, 1);
    // Shares level 2 with the options below it, so the heading never appears above an empty
    // section.
    parser.AddHelpLine("\nExpert options:", 2);
    parser.AddOptionValue('\0', "num_reps", "N", "Repetitions.", &opt.num_reps, &ParseUnsigned,
                          2);
    parser.AddOptionValue('\0', "display_nits", "N", "Peak.", &opt.display_nits, &ParseDouble, 2);
    parser.AddOptionValue('c', "color_space", "DESC", "Colour.", &opt.color_space, &ParseString,
                          2);
  }
};

// err holds the whole of standard error, so a failing value shows two lines: the value parser's
// own message, then the parser's.
struct Outcome {
  bool ok;
  std::string err;
};

// Takes the arguments by value, so adding the program name leaves the caller's table row
// unchanged. Parsing starts at index 1, which makes "prog" the name and not an argument.
Outcome ParseWith(Table* t, std::vector<const char*> args) {
  args.insert(args.begin(), "prog");
  CaptureStderr();
  const bool ok = t->parser.Parse(static_cast<int>(args.size()), args.data());
  return {ok, GetCapturedStderr()};
}

std::string Str(const char* s) { return s != nullptr ? s : "(null)"; }

TEST(CommandLineParser, ParsesTableOfCommandLines) {
  // Each row gives the full state expected afterwards, so it also shows what an argument must
  // leave alone; -1 threads and downsampling 1 are the untouched defaults.
  struct Case {
    const char* name;
    std::vector<const char*> args;
    bool ok;
    std::string err;
    // Expected state afterwards (as text, to keep the table flat).
    std::string input, output;
    int threads;
    uint32_t downsampling;
    int verbosity;
    bool help;
  };
  // Values are stored as the walk goes and are not rolled back: in "missing value" the input is
  // already "a" when the parse fails. "-s=4" is refused because a short name must be the whole
  // argument and only long names take "=". After "--" options no longer match, so
  // "--num_threads=2" becomes the output name and the thread count stays -1, yet -h and -v are
  // still noticed there.
  const Case cases[] = {
      {"nothing", {}, true, "", "(null)", "(null)", -1, 1, 0, false},
      {"positionals", {"a.jxl", "b.png"}, true, "", "a.jxl", "b.png", -1, 1, 0, false},
      {"inline value", {"--num_threads=3", "a"}, true, "", "a", "(null)", 3, 1, 0, false},
      {"separate value", {"--num_threads", "4", "a"}, true, "", "a", "(null)", 4, 1, 0, false},
      {"negative value", {"--num_threads", "-2"}, true, "", "(null)", "(null)", -2, 1, 0, false},
      {"short with value", {"-s", "4"}, true, "", "(null)", "(null)", -1, 4, 0, false},
      {"last occurrence wins", {"-s", "2", "--downsampling=8"}, true, "", "(null)", "(null)",
       -1, 8, 0, false},
      {"short glued value", {"-s4"}, false, "Unknown argument: -s4\n", "(null)", "(null)", -1,
       1, 0, false},
      {"short with equals", {"-s=4"}, false, "Unknown argument: -s=4\n", "(null)", "(null)", -1,
       1, 0, false},
      {"long name as prefix", {"--num_threadsX=1"}, false, "Unknown argument: --num_threadsX=1\n",
       "(null)", "(null)", -1, 1, 0, false},
      {"unknown option", {"--nope"}, false, "Unknown argument: --nope\n", "(null)", "(null)", -1,
       1, 0, false},
      {"missing value", {"a", "--num_threads"}, false,
       "--num_threads expected an argument but none passed.\nError parsing flag --num_threads\n",
       "a", "(null)", -1, 1, 0, false},
      {"bad value inline", {"--num_threads=abc"}, false,
       "Unable to interpret as signed integer: abc.\nError parsing flag --num_threads=abc\n",
       "(null)", "(null)", -1, 1, 0, false},
      {"bad value separate", {"--num_threads", "1.5"}, false,
       "Unable to interpret as signed integer: 1.5.\nError parsing flag --num_threads\n",
       "(null)", "(null)", -1, 1, 0, false},
      {"empty inline integer", {"--num_threads="}, false,
       "Unable to interpret as signed integer: .\nError parsing flag --num_threads=\n", "(null)",
       "(null)", -1, 1, 0, false},
      {"value given to a flag", {"--version=1"}, false,
       "--version didn't expect any argument passed to it.\nError parsing flag --version=1\n",
       "(null)", "(null)", -1, 1, 0, false},
      {"verbose with value", {"--verbose=2"}, false,
       "--verbose didn't expect any argument passed to it.\nError parsing flag --verbose=2\n",
       "(null)", "(null)", -1, 1, 0, false},
      {"two -v", {"-v", "--verbose"}, true, "", "(null)", "(null)", -1, 1, 2, false},
      {"help keeps parsing", {"-h", "--nope"}, false, "Unknown argument: --nope\n", "(null)",
       "(null)", -1, 1, 0, true},
      {"help after positionals", {"a", "b", "--help"}, true, "", "a", "b", -1, 1, 0, true},
      {"lone dash fills positionals", {"-", "-"}, true, "", "-", "-", -1, 1, 0, false},
      {"dash with positionals full", {"a", "b", "-"}, false, "Unknown argument: -\n", "a", "b",
       -1, 1, 0, false},
      {"dash-led name as positional", {"-x"}, false, "Unknown argument: -x\n", "(null)", "(null)",
       -1, 1, 0, false},
      {"after -- a dash fills a positional", {"--", "-x", "--num_threads=2"}, true, "", "-x",
       "--num_threads=2", -1, 1, 0, false},
      {"-h after -- still asks for help", {"--", "-h", "a"}, true, "", "a", "(null)", -1, 1, 0,
       true},
      {"-v after -- counts and fills", {"--", "-v"}, true, "", "-v", "(null)", -1, 1, 1, false},
      {"third positional", {"a", "b", "c"}, false, "Unknown argument: c\n", "a", "b", -1, 1, 0,
       false},
  };
  for (const Case& c : cases) {
    // A new table for every row, because filled positionals, matched marks and the -v count
    // persist in the parser between calls.
    Table t;
    const Outcome got = ParseWith(&t, c.args);
    // Adds the row's name to any failure reported in the rest of this iteration.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(got.ok, c.ok);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(Str(t.opt.input), c.input);
    EXPECT_EQ(Str(t.opt.output), c.output);
    EXPECT_EQ(t.opt.num_threads, c.threads);
    EXPECT_EQ(t.opt.downsampling, c.downsampling);
    EXPECT_EQ(t.parser.verbosity, c.verbosity);
    EXPECT_EQ(t.parser.help, c.help);
  }
}

TEST(CommandLineParser, RecordsWhatTheUserGave) {
  Table t;
  // "--display_nits=" hands the parser the empty text after the equals sign instead of taking "-v"
  // as its value, so "-v" still sets its own flag.
  ASSERT_TRUE(ParseWith(&t, {"--loud", "--color_space=RGB_D65", "--display_nits=", "-v"}).ok);
  EXPECT_FALSE(t.opt.quiet);
  EXPECT_EQ(t.opt.color_space, "RGB_D65");
  EXPECT_EQ(t.opt.display_nits, 0.0);  // an empty double is 0
  EXPECT_TRUE(t.opt.verbose);
  // Not on the command line, so the record is unmatched although num_threads holds a value.
  EXPECT_FALSE(t.parser.OptionAt(t.threads_id)->matched());
  EXPECT_STREQ(t.parser.program_name(), "prog");

  Table u;
  ASSERT_TRUE(ParseWith(&u, {"--num_threads=-1"}).ok);
  EXPECT_TRUE(u.parser.OptionAt(u.threads_id)->matched());  // given, though equal to the default
}

TEST(CommandLineParser, EmptyArgvLeavesProgramNameUnset) {
  Table t;
  // The cast picks one of the two Parse overloads; a bare nullptr would fit both. With a count of
  // 0 the array is not read at all.
  EXPECT_TRUE(t.parser.Parse(0, static_cast<const char**>(nullptr)));
  EXPECT_EQ(t.parser.program_name(), nullptr);
}

TEST(CommandLineParser, NoRecordsRejectsEveryArgument) {
  CommandLineParser parser;
  // A plain word reaches the search through the records, which finds nothing in an empty list.
  const char* args[] = {"prog", "x"};
  CaptureStderr();
  EXPECT_FALSE(parser.Parse(2, args));
  EXPECT_EQ(GetCapturedStderr(), "Unknown argument: x\n");
}

std::string HelpAt(int verbosity) {
  Table t;
  const char* args[] = {"prog"};
  // Parsing just the program name is what puts "prog" in the usage line.
  EXPECT_TRUE(t.parser.Parse(1, args));
  // Set directly after parsing, so a level can be tested without passing -v.
  t.parser.verbosity = verbosity;
  CaptureStdout();
  t.parser.PrintHelp();
  return GetCapturedStdout();
}

TEST(CommandLineParser, HelpIsGatedByVerbosity) {
  // The level 1 and level 2 records are hidden, but the closing line still counts them and names 2
  // as the highest. The required INPUT stands bare, the optional OUTPUT in brackets.
  EXPECT_EQ(HelpAt(0),
            "Usage: prog INPUT [OUTPUT] [OPTIONS...]\n"
            " INPUT\n    The input file.\n"
            " OUTPUT\n    The output file.\n"
            "\nBasic options:\n"
            " -V, --version\n    Print version.\n"
            " -v, --verbose\n    More output.\n"
            " --loud\n"
            " --num_threads=N\n    Worker threads.\n"
            "\n -h, --help\n    Prints this help message. "
            "Add -v (up to a total of 2 times) to see more options.\n");
  // At the highest level nothing is hidden, so the closing line changes. An option with both
  // spellings shows its value word after each.
  EXPECT_EQ(HelpAt(2),
            "Usage: prog INPUT [OUTPUT] [OPTIONS...]\n"
            " INPUT\n    The input file.\n"
            " OUTPUT\n    The output file.\n"
            "\nBasic options:\n"
            " -V, --version\n    Print version.\n"
            " -v, --verbose\n    More output.\n"
            " --loud\n"
            " --num_threads=N\n    Worker threads.\n"
            " -s 1|2|4|8, --downsampling=1|2|4|8\n    Downsampling.\n"
            "\nExpert options:\n"
            " --num_reps=N\n    Repetitions.\n"
            " --display_nits=N\n    Peak.\n"
            " -c DESC, --color_space=DESC\n    Colour.\n"
            "\n -h, --help\n    Prints this help message. All options are shown above.\n");
}

TEST(CommandLineParser, HelpOfEmptyParserAndHiddenPositional) {
  CommandLineParser empty;
  CaptureStdout();
  // Parse has not run, so the usage line falls back to "command".
  empty.PrintHelp();
  EXPECT_EQ(GetCapturedStdout(),
            "Usage: command [OPTIONS...]\n"
            "\n -h, --help\n    Prints this help message. All options are shown above.\n");

  CommandLineParser parser;
  const char* extra = nullptr;
  // The help text is a temporary; this works because the record keeps its own copy. Level 1 hides
  // the positional from the usage line as well as from the list.
  parser.AddPositional("EXTRA", false, std::string("assembled ") + "at run time", &extra, 1);
  // A level below 0 is shown at verbosity 0 and does not lower the highest level, which is 1 here
  // because of EXTRA.
  parser.AddHelpLine("\nAlways:", -1);
  CaptureStdout();
  parser.PrintHelp();
  EXPECT_EQ(GetCapturedStdout(),
            "Usage: command [OPTIONS...]\n"
            "\nAlways:\n"
            "\n -h, --help\n    Prints this help message. "
            "Add -v (up to a total of 1 times) to see more options.\n");
}

TEST(CommandLineParser, VerbosePrintfIsGated) {
  Table t;
  t.parser.verbosity = 1;
  CaptureStderr();
  t.parser.VerbosePrintf(0, "zero %d\n", 0);
  // The second "%s" is an argument, not a format, and so comes out unchanged.
  t.parser.VerbosePrintf(1, "one %s\n", "%s");
  // Level 2 is above the verbosity of 1, so nothing is printed.
  t.parser.VerbosePrintf(2, "two\n");
  EXPECT_EQ(GetCapturedStderr(), "zero 0\none %s\n");
}

}  // namespace
}  // namespace jpegxl::tools
