// Command lines against a small parser: the values and their provenance afterwards, or the exact
// error text; the setters' refusals; and what parse_args prints and exits with.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <iostream>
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
using argparse::Provenance;

// The destinations of the table's parser and how each one ended up, as one line of text such as
// "q=50 (command line, --qcolor/-q)".
struct Table {
  // Declared ahead of parser because members are built in order and destroyed in reverse: the
  // stream and the destinations below exist before the parser refers to them and outlive it.
  std::ostringstream out;
  ArgValue<std::string> input, output, name;
  ArgValue<int> quality, speed, depth;
  ArgValue<float> headroom;
  ArgValue<bool> flag, keep, strict;
  ArgValue<std::string> many, any;
  ArgumentParser parser{"tool", "A tool.", out};

  // Positionals are filled in the order they are added, so the first free word goes to input and
  // the second to output. The short letters matter too: a word in the table that begins with one
  // of them, such as "-sample.png", is read as that option.
  Table() {
    parser.add_argument(input, "input_file");
    parser.add_argument(output, "output_file");
    // The default is given as text and converted during the parse, so every successful parse
    // without -q reports q=60 with provenance "default".
    parser.add_argument(quality, "--qcolor", "-q").default_value("60");
    parser.add_argument(speed, "--speed", "-s");
    parser.add_argument(depth, "--depth", "-d").choices({"0", "8", "10", "12"});
    parser.add_argument(headroom, "--headroom");
    // With a default of "false" this flag shows up in every expected state as flag=0. The next one
    // has no default, so keep appears just in the rows that pass -k.
    parser.add_argument(flag, "--flag").action(Action::STORE_TRUE).default_value("false");
    parser.add_argument(keep, "--no-keep", "-k").action(Action::STORE_FALSE);
    parser.add_argument(strict, "--strict", "-t");  // a bool that takes a value
    argparse::ArgumentGroup& group = parser.add_argument_group("lists");
    // The destination holds one string although the option accepts several values. Registering
    // that is allowed; the refusal comes when a parse tries to store values, even a single one as
    // in "-ma".
    group.add_argument(many, "--many", "-m").nargs('+');
    group.add_argument(any, "--any").nargs('*');
    group.add_argument(name, "--name", "-n").default_value("anon");
  }

  // Bools print as 0 or 1, since the stream is not set to boolalpha; the expected strings rely on
  // that.
  template <typename T>
  static std::string Describe(const char* label, const ArgValue<T>& value) {
    // Indexed by the Provenance value, so the order of these texts has to match the order of the
    // enumerators.
    static const char* const kProvenance[] = {"unset", "default", "command line"};
    std::ostringstream line;
    line << label << "=" << value.value() << " (" << kProvenance[value.provenance()];
    // An unset destination normally has no argument name and comes out as "(unset)". One that was
    // unset but kept a name would read "(unset, --speed/-s)", which State() does not filter out,
    // so a half-cleared destination would show in the comparison.
    if (!value.argument_name().empty()) line << ", " << value.argument_name();
    line << ")";
    return line.str();
  }

  // The destinations that are not unset, in a fixed order.
  std::string State() const {
    std::string state;
    auto add = [&state](const std::string& line) {
      // Matches the exact text Describe() writes for an unset destination without a name. The
      // search covers the value as well, so a test word containing "(unset)" would make its
      // destination vanish from the state.
      if (line.find("(unset)") != std::string::npos) return;
      if (!state.empty()) state += "; ";
      state += line;
    };
    // The expected strings depend on this order: kInOut covers the first two entries, and
    // kDefaults lists q, flag and name in the sequence used here.
    add(Describe("input", input));
    add(Describe("output", output));
    add(Describe("q", quality));
    add(Describe("s", speed));
    add(Describe("d", depth));
    add(Describe("headroom", headroom));
    add(Describe("flag", flag));
    add(Describe("keep", keep));
    add(Describe("strict", strict));
    add(Describe("many", many));
    add(Describe("any", any));
    add(Describe("name", name));
    return state;
  }
};

// Fits just those rows where no option changes the state. A row that sets speed gets s=... between
// q and flag, so such rows spell out the whole text instead of appending this constant.
const std::string kDefaults = "q=60 (default, --qcolor/-q); flag=0 (default, --flag); "
                              "name=anon (default, --name/-n)";
// Ends in "; " so that the rest of a state can be appended directly.
const std::string kInOut = "input=in (command line, input_file); "
                           "output=out (command line, output_file); ";

// Each row has either a state or an error filled in and the other left empty, and the loop below
// uses the empty one to detect the wrong outcome.
TEST(ArgparseParser, CommandLineTable) {
  struct Case {
    std::vector<std::string> words;
    std::string state;  // after a successful parse
    std::string error;  // else the message
  };
  // Some rows hinge on when a word stops being a value. In "-s -q 5" the word "-q" is a registered
  // option, so -s has no value, while "-5" matches no option and is stored. "1e60" is beyond the
  // range of a float, so it does not convert and counts as missing. In "in --any out" the word
  // "out" is consumed by --any, which fails before the absent second positional is noticed. A bare
  // --any stores nothing and leaves its destination unset.
  const Case cases[] = {
      {{"in", "out"}, kInOut + kDefaults, ""},
      // Short values attached or as the next word, long values as the next word.
      {{"in", "out", "-q50"}, kInOut + "q=50 (command line, --qcolor/-q); flag=0 (default, --flag); name=anon (default, --name/-n)", ""},
      {{"-q", "50", "in", "out"}, kInOut + "q=50 (command line, --qcolor/-q); flag=0 (default, --flag); name=anon (default, --name/-n)", ""},
      {{"in", "--qcolor", "50", "out"}, kInOut + "q=50 (command line, --qcolor/-q); flag=0 (default, --flag); name=anon (default, --name/-n)", ""},
      // No equals form: the word is a positional, or one too many.
      {{"in", "out", "--qcolor=50"}, "", "Unexpected command-line argument '--qcolor=50'"},
      {{"--qcolor=50", "out"}, "input=--qcolor=50 (command line, input_file); output=out (command line, output_file); " + kDefaults, ""},
      {{"in", "out", "--unknown"}, "", "Unexpected command-line argument '--unknown'"},
      // "--" and "-" mean nothing special.
      {{"--", "-"}, "input=-- (command line, input_file); output=- (command line, output_file); " + kDefaults, ""},
      {{"in", "out", "-q", "50", "-q", "60"}, "", "Argument --qcolor/-q specified multiple times"},
      {{"in", "out", "-q50", "--qcolor", "60"}, "", "Argument --qcolor/-q specified multiple times"},
      // Missing values: the word as typed.
      {{"in", "out", "-q"}, "", "Missing expected argument for -q"},
      {{"in", "out", "--qcolor", "x"}, "", "Missing expected argument for --qcolor"},
      {{"in", "out", "--qcolor", " 5"}, "", "Missing expected argument for --qcolor"},
      {{"-s", "-q", "5", "in", "out"}, "", "Missing expected argument for -s"},
      // An attached value that does not convert.
      {{"in", "out", "-qx"}, "", "Invalid conversion from 'x' to integer for --qcolor/-q"},
      {{"in", "out", "-q5x"}, "", "Invalid conversion from '5x' to integer for --qcolor/-q"},
      // A file name that begins like a registered short option is that option.
      {{"-sample.png", "out"}, "", "Invalid conversion from 'ample.png' to integer for --speed/-s"},
      // Negative numbers are values unless they begin with a registered short option.
      {{"-s", "-5", "in", "out"}, kInOut + "q=60 (default, --qcolor/-q); s=-5 (command line, --speed/-s); flag=0 (default, --flag); name=anon (default, --name/-n)", ""},
      {{"in", "out", "--headroom", "-1.5"}, kInOut + "q=60 (default, --qcolor/-q); headroom=-1.5 (command line, --headroom); flag=0 (default, --flag); name=anon (default, --name/-n)", ""},
      {{"in", "out", "--headroom", "-q"}, "", "Missing expected argument for --headroom"},
      {{"in", "out", "--headroom", "1e60"}, "", "Missing expected argument for --headroom"},
      // Choices: a separate word stops the value reading, an attached one is refused.
      {{"in", "out", "--depth", "10"}, kInOut + "q=60 (default, --qcolor/-q); d=10 (command line, --depth/-d); flag=0 (default, --flag); name=anon (default, --name/-n)", ""},
      {{"in", "out", "--depth", "7"}, "", "Missing expected argument for --depth"},
      {{"in", "out", "-d7"}, "", "Unexpected option value '7' (expected one of: 0, 8, 10, 12) for --depth/-d"},
      // Flags: repeated flags are not refused; a flag ignores what is attached to it.
      {{"in", "out", "--flag", "--flag"}, kInOut + "q=60 (default, --qcolor/-q); flag=1 (command line, --flag); name=anon (default, --name/-n)", ""},
      {{"in", "-k", "out"}, kInOut + "q=60 (default, --qcolor/-q); flag=0 (default, --flag); keep=0 (command line, --no-keep/-k); name=anon (default, --name/-n)", ""},
      {{"in", "-kx", "out"}, kInOut + "q=60 (default, --qcolor/-q); flag=0 (default, --flag); keep=0 (command line, --no-keep/-k); name=anon (default, --name/-n)", ""},
      // A bool that takes a value: the choices are the lower-case words.
      {{"in", "out", "--strict", "true"}, kInOut + "q=60 (default, --qcolor/-q); flag=0 (default, --flag); strict=1 (command line, --strict/-t); name=anon (default, --name/-n)", ""},
      {{"in", "out", "--strict", "TRUE"}, "", "Missing expected argument for --strict"},
      {{"in", "out", "-tTRUE"}, "", "Unexpected option value 'TRUE' (expected one of: true, false) for --strict/-t"},
      // Value counts: one or more, zero or more. Destinations of one value take none of them.
      {{"in", "out", "--many"}, "", "Expected at least 1 value for argument '--many' (found 0)"},
      {{"in", "out", "-m", "-q", "1"}, "", "Expected at least 1 value for argument '-m' (found 0)"},
      {{"in", "out", "--many", "a", "b"}, "", "Single value option can not have multiple values set"},
      {{"in", "out", "-ma"}, "", "Single value option can not have multiple values set"},
      {{"in", "--any", "out"}, "", "Single value option can not have multiple values set"},
      {{"in", "out", "--any"}, kInOut + kDefaults, ""},
      {{"in", "out", "--any", "-q", "7"}, kInOut + "q=7 (command line, --qcolor/-q); flag=0 (default, --flag); name=anon (default, --name/-n)", ""},
      // Positionals.
      {{}, "", "Missing required positional argument: input_file"},
      {{"in"}, "", "Missing required positional argument: output_file"},
      {{"in", "out", "extra"}, "", "Unexpected command-line argument 'extra'"},
      {{"in", "out", "-n", "x"}, kInOut + "q=60 (default, --qcolor/-q); flag=0 (default, --flag); name=x (command line, --name/-n)", ""},
  };
  for (const Case& c : cases) {
    // A fresh parser and fresh destinations for each row; otherwise a value without a default
    // would keep its command-line provenance and the next row using that option would fail as a
    // repetition.
    Table t;
    std::string label;
    // Brackets keep word boundaries and blanks visible in a failure message: the row with " 5" is
    // labelled [in][out][--qcolor][ 5].
    for (const std::string& word : c.words) label += "[" + word + "]";
    try {
      t.parser.parse_args_throw(c.words);
      // Reached when nothing was thrown. A row that expected an error fails here, because its
      // error text is not empty.
      EXPECT_EQ(c.error, "") << label << " parsed";
      EXPECT_EQ(t.State(), c.state) << label;
    } catch (const ArgParseError& error) {
      // A row that expected success has an empty error text, so an unexpected exception fails here
      // and shows its message.
      EXPECT_EQ(error.what(), c.error) << label;
    }
    EXPECT_EQ(t.out.str(), "") << label;  // the core itself prints nothing
  }
}

// The ending of a conversion message depends on where the text came from: "for --qcolor/-q" for an
// option, "for positional argument count" for a positional, and nothing for a default.
TEST(ArgparseParser, ConversionErrorsNameThePositionalOrNothingForDefaults) {
  ArgValue<int> count, level;
  {
    ArgumentParser parser("p", "");
    parser.add_argument(count, "count");
    try {
      // The whole word must convert: the leading 12 is not accepted on its own.
      parser.parse_args_throw({"12x"});
      ADD_FAILURE();
    } catch (const argparse::ArgParseConversionError& error) {
      EXPECT_STREQ(error.what(), "Invalid conversion from '12x' to integer for positional argument count");
    }
  }
  {
    ArgumentParser parser("p", "");
    // The setter accepts text that is no integer; the conversion, and so the error, waits for the
    // parse.
    parser.add_argument(level, "--level", "-l").default_value("high");
    try {
      // The command line is valid by itself. The parse still fails because defaults are applied
      // before the words are read, so "high" is converted before "3" is seen.
      parser.parse_args_throw({"-l", "3"});
      ADD_FAILURE();
    } catch (const argparse::ArgParseConversionError& error) {
      EXPECT_STREQ(error.what(), "Invalid conversion from 'high' to integer");
    }
    // The failed default leaves no trace, and the 3 from the command line was not stored either.
    EXPECT_EQ(level.provenance(), Provenance::UNSET);
  }
}

TEST(ArgparseParser, RequiredOptionsAndClashingOptionStrings) {
  ArgValue<int> a, b;
  {
    ArgumentParser parser("p", "");
    parser.add_argument(a, "--alpha", "-a").required(true);
    parser.add_argument(b, "--beta").required(true);
    // Index 0 is the group that the parser creates itself and that add_argument() fills; the first
    // argument in it is --alpha.
    EXPECT_TRUE(parser.argument_groups()[0].arguments()[0]->required());
    try {
      parser.parse_args_throw({"-a", "1"});
      ADD_FAILURE();
    } catch (const ArgParseError& error) {
      EXPECT_STREQ(error.what(), "Missing required argument: --beta");
    }
    // Without this, a would still carry the command-line provenance of the first parse, and the
    // second parse is meant to find --alpha missing.
    parser.reset_destinations();
    try {
      parser.parse_args_throw({"--beta", "1"});
      ADD_FAILURE();
    } catch (const ArgParseError& error) {
      // The message uses the full name with both spellings, whereas a missing value is reported
      // with the word as typed.
      EXPECT_STREQ(error.what(), "Missing required argument: --alpha/-a");
    }
  }
  // Clashes are found when parsing, not when adding, and the own -h clashes with the automatic.
  struct Case {
    const char* long1;
    // An empty string means that the argument has no short form.
    const char* short1;
    const char* long2;
    const char* short2;
    const char* error;
  };
  const Case cases[] = {
      {"--alpha", "-a", "--apple", "-a", "Option string '-a' maps to multiple options"},
      {"--alpha", "", "--alpha", "", "Option string '--alpha' maps to multiple options"},
      {"--alpha", "", "--hat", "-h", "Option string '-h' maps to multiple options"},
  };
  for (const Case& c : cases) {
    ArgumentParser parser("p", "");
    parser.add_argument(a, c.long1, c.short1);
    parser.add_argument(b, c.long2, c.short2);
    try {
      // There are no words and no required arguments here, so the clash between option strings is
      // the one thing left to fail.
      parser.parse_args_throw(std::vector<std::string>{});
      ADD_FAILURE() << c.error;
    } catch (const ArgParseError& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
}

// Words are handled strictly from left to right, so whichever comes first, a help option or a
// faulty word, decides how the parse ends.
TEST(ArgparseParser, HelpEndsTheParseWhereItStands) {
  ArgValue<std::string> input;
  ArgValue<int> q;
  ArgumentParser parser("p", "");
  parser.add_argument(input, "input_file");
  parser.add_argument(q, "--qcolor", "-q");
  // Words before -h are taken, and later words are never looked at.
  EXPECT_THROW(parser.parse_args_throw({"in", "-h", "-q", "bad", "extra"}), ArgParseHelp);
  // Leaving by exception does not roll anything back: what was stored before -h stays in the
  // destination.
  EXPECT_EQ(input.value(), "in");
  EXPECT_EQ(input.provenance(), Provenance::COMMAND_LINE);
  // Clears the "in" of the first parse, so the second one starts with unset destinations.
  parser.reset_destinations();
  try {
    // The value of -q is judged before --help is reached, so the error wins over the help request.
    parser.parse_args_throw({"-q", "x", "--help"});
    ADD_FAILURE();
  } catch (const ArgParseError& error) {
    EXPECT_STREQ(error.what(), "Missing expected argument for -q");
  }
  // The help option is added once and stays the last argument of the first group.
  const std::vector<argparse::ArgumentGroup> groups = parser.argument_groups();
  // Two parses have run by now. The fatal assertions stop the test before index 2 is used on a
  // list that is too short.
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].arguments().size(), 3u);
  const argparse::Argument& help = *groups[0].arguments()[2];
  EXPECT_EQ(help.name(), "--help/-h");
  EXPECT_EQ(help.help(), "Shows this help message");
  EXPECT_EQ(help.action(), Action::HELP);
  EXPECT_EQ(help.group_name(), "arguments");
}

TEST(ArgparseParser, ResetMakesASecondParseLikeTheFirst) {
  ArgValue<int> speed, quality;
  ArgumentParser parser("p", "");
  parser.add_argument(speed, "--speed", "-s");
  parser.add_argument(quality, "--qcolor", "-q").default_value("60");
  parser.parse_args_throw({"-s", "3", "-q", "70"});
  // The default is applied again at the start of each parse, but a value without a default
  // still remembers the earlier command line.
  try {
    // The error is about --speed, not --qcolor: applying the default again put quality back to
    // provenance "default", so its second command-line value would not count as a repetition.
    parser.parse_args_throw({"-s", "4", "-q", "80"});
    ADD_FAILURE();
  } catch (const ArgParseError& error) {
    EXPECT_STREQ(error.what(), "Argument --speed/-s specified multiple times");
  }
  parser.reset_destinations();
  // Reset clears the value, the provenance and the recorded name together, which is what lets the
  // next -s pass the repetition check.
  EXPECT_EQ(speed.value(), 0);
  EXPECT_EQ(speed.provenance(), Provenance::UNSET);
  EXPECT_EQ(speed.argument_name(), "");
  parser.parse_args_throw({"-s", "4"});
  EXPECT_EQ(speed.value(), 4);
  // The first parse stored 70. With no -q this time, the default replaces it, and the name
  // recorded for a default is still that of the argument.
  EXPECT_EQ(quality.value(), 60);
  EXPECT_EQ(quality.provenance(), Provenance::DEFAULT);
  EXPECT_EQ(quality.argument_name(), "--qcolor/-q");
  // Speed, quality and one help option, although parse_args_throw() has run three times.
  EXPECT_EQ(parser.argument_groups()[0].arguments().size(), 3u);
}

TEST(ArgparseParser, TwoArgumentsSharingADestination) {
  // The repetition check is per argument: the later one overrides.
  ArgValue<int> level;
  ArgumentParser parser("p", "");
  argparse::ArgumentGroup& group = parser.add_argument_group("levels");
  group.add_argument(level, "--level", "-l");
  group.add_argument(level, "--lvl");
  // The first option stores 1 and the second replaces it with 2; the same -l given twice would be
  // refused.
  parser.parse_args_throw({"-l", "1", "--lvl", "2"});
  EXPECT_EQ(level.value(), 2);
  // The destination records the argument that wrote to it last, along with that argument's group.
  EXPECT_EQ(level.argument_name(), "--lvl");
  EXPECT_EQ(level.argument_group(), "levels");
}

TEST(ArgparseParser, ArgvSkipsTheProgramName) {
  ArgValue<std::string> input;
  ArgumentParser parser("p", "");
  parser.add_argument(input, "input_file");
  const char* argv[] = {"combine", "in.png", nullptr};
  // If the first element were not skipped, "combine" would become the input and "in.png" would be
  // one word too many.
  parser.parse_args_throw(2, argv);
  EXPECT_EQ(input.value(), "in.png");
}

// Setters check their arguments at once, against the state the argument has at that moment, so the
// order of the chained calls decides which message appears.
TEST(ArgparseArgument, SetterRefusals) {
  ArgValue<int> number;
  ArgValue<bool> flag;
  // Each call builds a new argument with nargs '1' and the STORE action, so one case's settings
  // cannot leak into the next.
  auto int_arg = [&number] { return argparse::SingleValueArgument<int>(number, "--num", "-n"); };
  auto bool_arg = [&flag] { return argparse::SingleValueArgument<bool>(flag, "--flag", "-f"); };
  struct Case {
    // Wrapped in a function so that construction and setter calls run inside the try block below,
    // not while the table is being built.
    std::function<void()> misuse;
    const char* error;
  };
  // Example of the order: action(STORE_TRUE) is accepted on a bool and makes '0' the one permitted
  // count, so the nargs('1') after it is refused. On an int, nargs('+') is accepted and the scalar
  // default after it is refused, because '+' wants a list.
  const Case cases[] = {
      {[&] { argparse::SingleValueArgument<int>(number, "", ""); },
       "Argument must be at least one character long"},
      {[&] { argparse::SingleValueArgument<int>(number, "-n", "-x"); },
       "Long option must be specified before short option"},
      {[&] { argparse::SingleValueArgument<int>(number, "---num", ""); },
       "More than two dashes in argument name"},
      {[&] { int_arg().nargs('2'); }, "Invalid argument to nargs (must be one of: 0, 1, +, *)"},
      {[&] { int_arg().nargs('?'); }, "Invalid argument to nargs (must be one of: 0, 1, +, *)"},
      {[&] { int_arg().nargs('0'); }, "STORE action requires nargs to be '1', '+' or '*'"},
      {[&] { bool_arg().action(Action::STORE_TRUE).nargs('1'); },
       "STORE_TRUE action requires nargs to be '0'"},
      {[&] { bool_arg().action(Action::STORE_FALSE).nargs('+'); },
       "STORE_FALSE action requires nargs to be '0'"},
      {[&] { bool_arg().action(Action::HELP).nargs('*'); }, "HELP action requires nargs to be '0'"},
      {[&] { int_arg().action(Action::STORE_TRUE); },
       "Non-boolean destination can not have STORE_TRUE action (--num)"},
      {[&] { int_arg().action(Action::STORE_FALSE); },
       "Non-boolean destination can not have STORE_FALSE action (--num)"},
      {[&] { int_arg().action(Action::HELP); }, "Unexpected action (expected STORE)"},
      {[&] { int_arg().action(Action::VERSION); }, "Unexpected action (expected STORE)"},
      {[&] { int_arg().action(static_cast<Action>(9)); }, "Unrecognized argparse action"},
      {[&] { int_arg().nargs('+').default_value("1"); },
       "Scalar default value not allowed for nargs='+'"},
      {[&] { int_arg().default_value({"1", "2"}); },
       "Multiple default value not allowed for nargs='1'"},
      {[&] { int_arg().set_dest_to_true(); }, "Non-boolean destination can not be set true"},
      {[&] { int_arg().set_dest_to_false(); }, "Non-boolean destination can not be set false"},
  };
  for (const Case& c : cases) {
    try {
      c.misuse();
      ADD_FAILURE() << c.error;
    } catch (const ArgParseError& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
  // What is allowed: a flag's version action, a flag with a value, '*' with several defaults.
  bool_arg().action(Action::VERSION).action(Action::STORE);
  auto list = int_arg();
  list.nargs('*').default_value({"1", "2", "3"});
  // A list default is read back as one text, joined with ", " inside braces.
  EXPECT_EQ(list.default_value(), "{1, 2, 3}");
  // Back at nargs '1' a scalar default is allowed again, and it replaces the list instead of
  // adding to it.
  list.nargs('1').default_value("4");
  EXPECT_EQ(list.default_value(), "4");
}

TEST(ArgparseArgument, NamesMetavarsAndDerivedGetters) {
  ArgValue<int> v;
  struct Case {
    const char* long_option;
    const char* short_option;
    const char* name;
    const char* metavar;
    bool positional;
  };
  // The metavar is the long name without its leading dashes, in upper case; inner dashes and dots
  // stay, so "--qgain-map" gives "QGAIN-MAP". A name without a leading dash makes the argument
  // positional, and positionals are required unless told otherwise, hence one column for both
  // checks.
  const Case cases[] = {
      {"--qgain-map", "", "--qgain-map", "QGAIN-MAP", false},
      {"--qcolor", "-q", "--qcolor/-q", "QCOLOR", false},
      {"-x", "", "-x", "X", false},
      {"input_image", "", "input_image", "INPUT_IMAGE", true},
      {"output_image.avif", "", "output_image.avif", "OUTPUT_IMAGE.AVIF", true},
  };
  for (const Case& c : cases) {
    argparse::SingleValueArgument<int> argument(v, c.long_option, c.short_option);
    EXPECT_EQ(argument.name(), c.name);
    EXPECT_EQ(argument.metavar(), c.metavar);
    EXPECT_EQ(argument.positional(), c.positional);
    EXPECT_EQ(argument.required(), c.positional);
    EXPECT_EQ(argument.default_value(), "");
    EXPECT_FALSE(argument.default_set());
    EXPECT_EQ(argument.nargs(), '1');
    EXPECT_EQ(argument.action(), Action::STORE);
    EXPECT_EQ(argument.show_in(), argparse::ShowIn::USAGE);
  }
  argparse::SingleValueArgument<int> argument(v, "--n", "");
  // Explicit settings win over derived ones: the metavar would be "N", and an option would not be
  // required.
  argument.metavar("COUNT").help("How many").group_name("g").required(true);
  EXPECT_EQ(argument.metavar(), "COUNT");
  EXPECT_EQ(argument.help(), "How many");
  EXPECT_EQ(argument.group_name(), "g");
  EXPECT_TRUE(argument.required());
}

// The qualified names are needed: basename, strdup, toupper and tolower also exist as C library
// functions with different behaviour.
TEST(ArgparseHelpers, StringHelpers) {
  EXPECT_EQ(argparse::split_leading_dashes("--qcolor"), std::make_pair(std::string("--"), std::string("qcolor")));
  EXPECT_EQ(argparse::split_leading_dashes("input"), std::make_pair(std::string(""), std::string("input")));
  // A word made of dashes alone leaves an empty name part.
  EXPECT_EQ(argparse::split_leading_dashes("--"), std::make_pair(std::string("--"), std::string("")));
  // Just the backslash separates directories here, so the path with forward slashes on the next
  // line comes back whole.
  EXPECT_EQ(argparse::basename("C:\\tools\\ovogain.exe"), "ovogain.exe");
  EXPECT_EQ(argparse::basename("/usr/bin/ovogain"), "/usr/bin/ovogain");
  EXPECT_EQ(argparse::basename("ovogain combine"), "ovogain combine");
  EXPECT_EQ(argparse::toupper("max-headroom_1"), "MAX-HEADROOM_1");
  EXPECT_EQ(argparse::tolower("TrUe"), "true");
  // An empty list of choices places no restriction on the value.
  EXPECT_TRUE(argparse::is_valid_choice("x", {}));
  EXPECT_TRUE(argparse::is_valid_choice("8", {"0", "8"}));
  // Choices are compared as text, not as numbers, so "08" is not "8".
  EXPECT_FALSE(argparse::is_valid_choice("08", {"0", "8"}));
  EXPECT_EQ(argparse::join(std::vector<std::string>{"a", "b", "c"}, ", "), "a, b, c");
  EXPECT_EQ(argparse::join(std::vector<std::string>{}, ", "), "");
  EXPECT_EQ(argparse::join({'0', '1'}, "|"), "0|1");
  // The copy is allocated with new[] and belongs to the caller, so it must be released with
  // delete[], unlike the result of the C function of that name.
  char* copy = argparse::strdup("ovogain");
  EXPECT_STREQ(copy, "ovogain");
  delete[] copy;

  ArgValue<int> v;
  argparse::OptionMap options;
  EXPECT_FALSE(argparse::is_argument("-q", options));
  options["--qcolor"] = argparse::make_singlevalue_argument(v, "--qcolor", "-q");
  // Both spellings lead to the same argument object, which is how the parser can recognise either
  // one in the map.
  options["-q"] = options["--qcolor"];
  struct Case {
    const char* word;
    bool option;
  };
  // A long option has to match completely, so "--qcolor=5" and the prefix "--qc" are not options.
  // A short one matches on its first two characters: "-q50" is an option because "-q" is in the
  // map, "-5" is not.
  const Case cases[] = {{"-q", true},       {"-q50", true},  {"--qcolor", true},
                        {"--qcolor=5", false}, {"--qc", false}, {"-5", false},
                        {"q", false},        {"-", false},    {"", false}};
  for (const Case& c : cases) EXPECT_EQ(argparse::is_argument(c.word, options), c.option) << c.word;

  ArgumentParser parser("p", "");
  // The lookup uses the map passed in, so the parser itself needs no arguments. "-q50" is split
  // after two characters into the key "-q" and the value "50".
  const ArgumentParser::ShortArgInfo attached = parser.no_space_short_arg("-q50", options);
  EXPECT_TRUE(attached.is_no_space_short_arg);
  EXPECT_EQ(attached.argument, options["-q"]);
  EXPECT_EQ(attached.value, "50");
  // Three ways to be refused: nothing follows the letter, the word is a long option, or the short
  // option is not registered.
  for (const char* word : {"-q", "--qcolor50", "-x50"}) {
    const ArgumentParser::ShortArgInfo none = parser.no_space_short_arg(word, options);
    EXPECT_FALSE(none.is_no_space_short_arg) << word;
    EXPECT_EQ(none.argument, nullptr);
    EXPECT_EQ(none.value, "");
  }
}

TEST(ArgparseParser, ProgramNameAndTexts) {
  ArgumentParser parser("C:\\bin\\tool.exe", "Does things.");
  // The constructor strips the directory from the program name; passing false to prog() below
  // keeps the text exactly as given.
  EXPECT_EQ(parser.prog(), "tool.exe");
  parser.prog("C:\\bin\\tool.exe", false).epilog("e").version("1.0").description("d");
  EXPECT_EQ(parser.prog(), "C:\\bin\\tool.exe");
  EXPECT_EQ(parser.epilog(), "e");
  EXPECT_EQ(parser.version(), "1.0");
  EXPECT_EQ(parser.description(), "d");
  // The first group exists before any argument is added.
  ASSERT_EQ(parser.argument_groups().size(), 1u);
  EXPECT_EQ(parser.argument_groups()[0].name(), "arguments");
}

// Runs parse_args in a child process and gives back what it wrote to standard output and its
// exit status.
struct Exit {
  std::string out;
  // Stays -1 if no pipe could be made, and is also -1 if the child did not end by a normal exit.
  int status = -1;
};

// A child process is needed because parse_args ends the process on error, help and version. The
// words are taken by value since the child inserts the program name in front of them.
Exit RunParseArgs(std::vector<const char*> argv, bool own_stream) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  // Empties the buffer before the fork; otherwise the child would inherit a copy of pending test
  // output and write it into the pipe.
  std::cout.flush();
  const pid_t child = fork();
  if (child == 0) {
    // From here on the child's standard output is the pipe. The original descriptors can then be
    // closed, as the duplicate keeps the write end open.
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    // Lives in the child's memory, so whatever the parser writes to it is not seen by the parent.
    // That is how the last case tells the two destinations of output apart.
    std::ostringstream elsewhere;
    ArgValue<std::string> input;
    ArgValue<int> q;
    ArgValue<bool> version;
    ArgumentParser parser("tool", "Does things.", own_stream ? elsewhere : std::cout);
    parser.version("tool 2.0");
    parser.add_argument(input, "input_file").help("The input");
    parser.add_argument(q, "--qcolor", "-q").default_value("60");
    parser.add_argument(version, "--version").action(Action::VERSION);
    argv.insert(argv.begin(), "tool");
    // The last three numbers are the exit codes for error, help and version, all different so that
    // the status shows which path was taken. A successful parse returns and goes on to the line
    // below.
    parser.parse_args(static_cast<int>(argv.size()), argv.data(), 3, 4, 5);
    std::cout << "parsed " << input.value() << " " << q.value();
    std::cout.flush();
    // Leaves without running exit handlers or static destructors, which belong to the test program
    // in the parent. It does not flush C++ streams either, so the flush above is required.
    _exit(0);
  }
  // While the parent held a write end, read() would not report the end of the data and the loop
  // below would hang.
  close(pipe_fds[1]);
  Exit result;
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, got);
  close(pipe_fds[0]);
  int wait_status = 0;
  // Waiting comes after reading: a child that filled the pipe would block on its write while the
  // parent blocked here.
  waitpid(child, &wait_status, 0);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return result;
}

TEST(ArgparseParser, ParseArgsPrintsAndExits) {
  // The option appears with its short form and metavar, optional arguments stand in brackets, and
  // the automatic help option comes last.
  const std::string usage = "usage: tool input_file [-q QCOLOR] [--version] [-h]\n";
  const Exit parsed = RunParseArgs({"in", "-q7"}, false);
  EXPECT_EQ(parsed.out, "parsed in 7");
  EXPECT_EQ(parsed.status, 0);

  const Exit error = RunParseArgs({"in", "-qx"}, false);
  // The message is followed by an empty line and then the usage.
  EXPECT_EQ(error.out, "Invalid conversion from 'x' to integer for --qcolor/-q\n\n" + usage);
  EXPECT_EQ(error.status, 3);

  const Exit help = RunParseArgs({"-h", "extra", "words"}, false);
  // Help texts start at column 20. "input_file" is padded up to there, while the 28 characters of
  // the -q entry do not fit and push its text to the next line. The padding is written even for
  // --version, which has no help text, so the trailing blanks are part of the expected output.
  EXPECT_EQ(help.out, usage +
                          "\nDoes things.\n"
                          "\narguments:\n"
                          "  input_file        The input\n"
                          "  -q QCOLOR, --qcolor QCOLOR\n"
                          "                    (Default: 60)\n"
                          "  --version         \n"
                          "  -h, --help        Shows this help message\n"
                          "\n\n");
  EXPECT_EQ(help.status, 4);

  const Exit version = RunParseArgs({"--version"}, false);
  // The version request ends the parse at once, so the absent input_file is not reported.
  EXPECT_EQ(version.out, "tool 2.0\n");
  EXPECT_EQ(version.status, 5);

  // The message goes to standard output whatever the stream; the usage goes to the stream.
  const Exit elsewhere = RunParseArgs({}, true);
  EXPECT_EQ(elsewhere.out, "Missing required positional argument: input_file\n\n");
  EXPECT_EQ(elsewhere.status, 3);
}

}  // namespace
}  // namespace argparse_test
