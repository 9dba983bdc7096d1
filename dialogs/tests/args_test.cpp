// The command-line reader: values, errors with their exact texts, and where help and version act.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dialogs/args.h"

namespace lumra::dialogs {
namespace {

using Action = CommandLine::Action;

// Takes the vector by value so that a test can pass a braced list. The words leave out the program
// name, just as main passes them from argv + 1 on.
CommandLine read(std::vector<std::string> words) { return readCommandLine(words); }

TEST(DialogsArgs, DefaultsOfAMessage) {
  const CommandLine line = read({"--info"});
  // An assertion rather than an expectation, because the values below mean nothing unless the
  // words were accepted.
  ASSERT_EQ(line.action, Action::Run);
  const Args& a = line.args;
  EXPECT_EQ(a.kind, Info);
  // A size that was not given is negative; the progress and scale dialogs take a width of 0 or
  // less as leave to use their own default.
  EXPECT_EQ(a.width, -1);
  EXPECT_EQ(a.height, -1);
  EXPECT_EQ(a.timeout, 0);
  EXPECT_EQ(a.printColumn, 1);
  EXPECT_EQ(a.maxValue, 100.0);
  EXPECT_EQ(a.step, 1.0);
  EXPECT_EQ(a.separator, "|");
  EXPECT_TRUE(a.rows.empty());
}

// One kind word alone must be enough to run, even for a list without columns or rows. The word is
// added to each failure, since the loop would otherwise not tell which kind failed.
TEST(DialogsArgs, EveryKindOption) {
  const std::vector<std::pair<std::string, Kind>> kinds = {
      {"--info", Info},         {"--warning", Warning},
      {"--error", Error},       {"--question", Question},
      {"--progress", Progress}, {"--file-selection", FileSelection},
      {"--entry", Entry},       {"--list", List},
      {"--scale", Scale}};
  for (const auto& [word, kind] : kinds) {
    const CommandLine line = read({word});
    EXPECT_EQ(line.action, Action::Run) << word;
    EXPECT_EQ(line.args.kind, kind) << word;
  }
}

// Mixes the two ways to give a value, after "=" and as the next word, in one command line. A value
// taken wrongly would shift the words after it, so the empty rows at the end also show that each
// value found its option.
TEST(DialogsArgs, ValuesAttachedOrNext) {
  const CommandLine line =
      read({"--list", "--title", "--text", "--width=12", "--height", " 40", "--timeout=-3", "--column=a",
            "--column", "b", "--hide-column=2", "--hide-column=7", "--print-column=ALL", "--separator=;",
            "--value=0x10", "--min-value=-1e2", "--max-value=1e300", "--step=.5", "--file-filter=A|*.a",
            "--file-filter", "B", "--multiple", "--no-wrap", "--icon-name", "x", "--auto-kill", "--modal"});
  ASSERT_EQ(line.action, Action::Run) << line.message;
  const Args& a = line.args;
  EXPECT_EQ(a.title, "--text");  // the next word is the value whatever it looks like
  EXPECT_EQ(a.text, "");
  EXPECT_EQ(a.width, 12);
  EXPECT_EQ(a.height, 40);  // strtol skips leading blanks
  EXPECT_EQ(a.timeout, -3);
  // Repeatable options collect their values in the order given, whichever way each one was
  // written.
  EXPECT_EQ(a.columns, (std::vector<Glib::ustring>{"a", "b"}));
  EXPECT_EQ(a.hideColumns, (std::vector<int32_t>{2, 7}));
  // 0 stands for all columns, as rowAnswer expects; the word is accepted in capitals here and in
  // small letters in PrintColumnValues.
  EXPECT_EQ(a.printColumn, 0);
  EXPECT_EQ(a.separator, ";");
  // The number may be hexadecimal, so 0x10 is 16.
  EXPECT_EQ(a.value, 16.0);
  EXPECT_EQ(a.minValue, -100.0);
  EXPECT_EQ(a.maxValue, 1e300);
  EXPECT_EQ(a.step, 0.5);
  EXPECT_EQ(a.fileFilters, (std::vector<Glib::ustring>{"A|*.a", "B"}));
  EXPECT_TRUE(a.multiple);
  EXPECT_TRUE(a.noWrap);
  EXPECT_TRUE(a.rows.empty());  // "x" was the icon name's value
}

// Rows may stand before, between and after options. A single dash does not make an option, "--"
// does not end the options, since --column=x after it is still read as one, and an empty word is
// kept because it can be an empty cell.
TEST(DialogsArgs, RowsAreEveryWordThatIsNoOption) {
  const CommandLine line = read({"a", "--list", "-b", "--", "-", "", "c", "--column=x", "--title=t"});
  ASSERT_EQ(line.action, Action::Run);
  EXPECT_EQ(line.args.rows, (std::vector<Glib::ustring>{"a", "-b", "--", "-", "", "c"}));
}

// Giving the same kind twice is accepted; two different kinds are an error, as the first case of
// the next test shows.
TEST(DialogsArgs, RepeatsKeepTheLastScalar) {
  const CommandLine line = read({"--info", "--info", "--title=a", "--title=b", "--width=1", "--width=2"});
  ASSERT_EQ(line.action, Action::Run);
  EXPECT_EQ(line.args.title, "b");
  EXPECT_EQ(line.args.width, 2);
}

TEST(DialogsArgs, ErrorsWithTheirTexts) {
  // Each case pairs a command line with its whole message, so a change of wording must be made
  // here too. The number cases refuse an empty value, text after the number and a trailing blank.
  // 4294967297 is 2^32 + 1 and would become a width of 1 if it were cut to 32 bits. The step
  // 1.8e307 is finite itself, but runScale also uses ten times the step, and 1.8e308 is beyond the
  // largest double. --min-value=200 fails against the default maximum of 100.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--info", "--error"}, "only one dialog type can be given"},
      {{"--info=yes"}, "option --info does not take a value"},
      {{"--info", "--modal=1"}, "option --modal does not take a value"},
      {{"--info", "--no-wrap="}, "option --no-wrap does not take a value"},
      {{"--info", "--title"}, "option --title requires a value"},
      {{"--info", "--icon"}, "option --icon requires a value"},
      {{"--info", "--width="}, "invalid number for --width: "},
      {{"--info", "--width=12px"}, "invalid number for --width: 12px"},
      {{"--info", "--width", "12 "}, "invalid number for --width: 12 "},
      {{"--scale", "--value=1,5"}, "invalid number for --value: 1,5"},
      {{"--scale", "--step="}, "invalid number for --step: "},
      // Neither the toolkit's range nor its increments can take what is not finite.
      {{"--scale", "--value=nan"}, "invalid number for --value: nan"},
      {{"--scale", "--min-value=inf"}, "invalid number for --min-value: inf"},
      {{"--scale", "--max-value", "-Infinity"}, "invalid number for --max-value: -Infinity"},
      {{"--scale", "--value=0x1p2000"}, "invalid number for --value: 0x1p2000"},
      {{"--scale", "--step=1.8e307"}, "invalid number for --step: 1.8e307"},
      {{"--scale", "--min-value=200"}, "the minimum value 200 is greater than the maximum value 100"},
      {{"--scale", "--max-value=-1", "--min-value=0.5"},
       "the minimum value 0.5 is greater than the maximum value -1"},
      {{"--info", "--width=32768"}, "invalid number for --width: 32768"},
      {{"--info", "--height=2147483647"}, "invalid number for --height: 2147483647"},
      {{"--list", "--hide-column=x"}, "invalid number for --hide-column: x"},
      // Values outside 32 bits are refused, not wrapped.
      {{"--info", "--width=4294967297"}, "invalid number for --width: 4294967297"},
      {{"--info", "--timeout=2147483648"}, "invalid number for --timeout: 2147483648"},
      {{"--info", "--height=-2147483649"}, "invalid number for --height: -2147483649"},
      {{"--info", "--percentage=99999999999999999999"}, "invalid number for --percentage: 99999999999999999999"},
      {{"--list", "--print-column=0"}, "invalid value for --print-column: 0"},
      {{"--list", "--print-column=All"}, "invalid value for --print-column: All"},
      {{"--list", "--print-column=-1"}, "invalid value for --print-column: -1"},
      {{"--list", "--print-column=4294967298"}, "invalid value for --print-column: 4294967298"},
      {{"--list", "--print-column="}, "invalid value for --print-column: "},
      {{"--info", "--bogus"}, "unknown option --bogus"},
      {{"--info", "--=x"}, "unknown option --"},
      {{"--info", "--Title=x"}, "unknown option --Title"},
  };
  for (const auto& [words, message] : cases) {
    const CommandLine line = read(words);
    // Only the last word is shown on a failure, which in most cases is the one at fault.
    EXPECT_EQ(line.action, Action::Error) << words.back();
    EXPECT_EQ(line.message, message) << words.back();
  }
}

// 32767 is the largest size accepted, one below the 32768 refused above, while negative sizes go
// down to the smallest 32-bit integer.
TEST(DialogsArgs, SizesUpToTheLargestWindowAndAnyNegativeSizeAreAccepted) {
  const CommandLine line = read({"--info", "--width=32767", "--height=-2147483648"});
  ASSERT_EQ(line.action, Action::Run) << line.message;
  EXPECT_EQ(line.args.width, 32767);
  // Written as a subtraction because 2147483648 does not fit an int, so negating it would not give
  // an int constant.
  EXPECT_EQ(line.args.height, -2147483647 - 1);
}

TEST(DialogsArgs, ScaleRangesThatStayAsTheyAre) {
  // These sit just inside the rules: equal limits are a valid range, and ten times a step of 1e307
  // is 1e308, which a double still holds.
  const std::vector<std::vector<std::string>> accepted = {
      {"--scale", "--min-value=-5.5", "--max-value=-0.5", "--value=3"},  // the value is clamped later
      {"--scale", "--min-value=7", "--max-value=7"},
      {"--scale", "--step=1e307", "--min-value=-1e308", "--max-value=1e308"},
      {"--info", "--min-value=200"},  // only the scale has a range
  };
  for (const auto& words : accepted) {
    const CommandLine line = read(words);
    EXPECT_EQ(line.action, Action::Run) << words[1] << " " << line.message;
  }
}

// Words are acted on from left to right, and the first help, version or error decides. That is why
// --version hides a later --bogus but not an earlier one. Neither option needs a dialog kind, and
// a value attached to it is ignored.
TEST(DialogsArgs, HelpAndVersionActWhereTheyStand) {
  EXPECT_EQ(read({"--help=yes"}).action, Action::Help);
  EXPECT_EQ(read({"--usage"}).action, Action::Help);
  EXPECT_EQ(read({"--help-all"}).action, Action::Help);
  EXPECT_EQ(read({"--error", "--version"}).action, Action::Version);
  EXPECT_EQ(read({"--version=x", "--bogus"}).action, Action::Version);
  const CommandLine first = read({"--bogus", "--version"});
  EXPECT_EQ(first.action, Action::Error);
  EXPECT_EQ(first.message, "unknown option --bogus");
}

// Options and rows without a kind are no error with a message of their own; main answers this
// action with the usage text on standard error and status 255.
TEST(DialogsArgs, NoKindAskedFor) {
  EXPECT_EQ(read({}).action, Action::NoKind);
  EXPECT_EQ(read({"--title=x", "row"}).action, Action::NoKind);
}

// "all" and numbers from 1 up are the accepted forms; 0 itself is refused on the command line,
// although it is how "all" is stored.
TEST(DialogsArgs, PrintColumnValues) {
  EXPECT_EQ(read({"--list", "--print-column=all"}).args.printColumn, 0);
  EXPECT_EQ(read({"--list", "--print-column", "3"}).args.printColumn, 3);
}

TEST(DialogsArgs, BytesThatAreNotUtf8AreReplaced) {
  // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
  // the \xff escape.
  const CommandLine line = read({"--info", "--text=a\xff" "b"});
  ASSERT_EQ(line.action, Action::Run);
  EXPECT_TRUE(line.args.text.validate());
  // The bytes ef bf bd are U+FFFD, the replacement character, put in place of the one invalid
  // byte; the letters around it stay.
  EXPECT_EQ(line.args.text, "a\xef\xbf\xbd" "b");
}

TEST(DialogsArgs, UsageTextShape) {
  const std::string usage = usageText();
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(usage.rfind("Usage: Lumra-dialogs <dialog> [options] [rows...]\n\n", 0), 0u);
  EXPECT_NE(usage.find(" Dialogs:\n  --info | --warning | --error | --question   message dialogs\n"),
            std::string::npos);
  EXPECT_NE(usage.find("  --file-filter=\"Name | *.ext *.ext2\" (repeatable) --confirm-overwrite\n"),
            std::string::npos);
  const std::string last = "\nExit status: 0 OK/yes, 1 cancel/no/closed, 5 timeout, 255 error.\n";
  // Compares the tail of the text, so nothing may follow the exit status line. The usage text must
  // be at least as long as that line, or the start position would wrap around and substr would
  // throw.
  EXPECT_EQ(usage.substr(usage.size() - last.size()), last);
  // Adding or removing a line of the usage text means changing this count.
  EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 21);
}

}  // namespace
}  // namespace lumra::dialogs
