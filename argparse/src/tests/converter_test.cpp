// The library's converters and the typed destinations they fill.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "argparse/src/argparse.h"

namespace argparse_test {
namespace {

using argparse::ArgValue;
using argparse::ConvertedValue;
using argparse::DefaultConverter;
using argparse::Provenance;

// The rows pair each end of the 32-bit range with its first neighbour outside, and show that
// conversion must use up the whole word: a blank before or after, a trailing letter or a decimal
// point refuses it. Leading zeros stay decimal, so "007" is 7, while "0x10" is no number.
TEST(ArgparseConverters, IntegersAreWholeWords) {
  struct Case {
    const char* word;
    bool valid;
    int value;
  };
  // The smallest value is written as -2147483647 - 1 because 2147483648 on its own does not fit an
  // int literal.
  const Case cases[] = {
      {"5", true, 5},          {"-5", true, -5},         {"+7", true, 7},
      {"0", true, 0},          {"007", true, 7},         {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0}, {"-2147483649", false, 0}, {"99999999999999999999", false, 0},
      {"5x", false, 0},        {" 5", false, 0},         {"5 ", false, 0},
      {"", false, 0},          {"x", false, 0},          {"1.5", false, 0},
      {"0x10", false, 0},      {"1e3", false, 0},        {"-", false, 0},
  };
  for (const Case& c : cases) {
    const ConvertedValue<int> converted = DefaultConverter<int>().from_str(c.word);
    EXPECT_EQ(converted.valid(), c.valid) << "'" << c.word << "'";
    EXPECT_EQ(static_cast<bool>(converted), c.valid) << c.word;
    if (c.valid) {
      EXPECT_EQ(converted.value(), c.value) << c.word;
    } else {
      // The refused word appears in the message unchanged, including blanks, so the user can see
      // what was read.
      EXPECT_EQ(converted.error(), std::string("Invalid conversion from '") + c.word +
                                       "' to integer");
    }
  }
  EXPECT_TRUE(DefaultConverter<int>().default_choices().empty());
}

// "1e60" would fit a double, so its refusal pins the range check to float. The words "inf" and
// "nan" are refused too, which keeps non-finite values out of float destinations.
TEST(ArgparseConverters, RealsAreWholeWordsWithinTheFloatRange) {
  struct Case {
    const char* word;
    bool valid;
    float value;
  };
  const Case cases[] = {
      {"2.5", true, 2.5f},  {"-1", true, -1.0f},   {"0", true, 0.0f},   {".5", true, 0.5f},
      {"5.", true, 5.0f},   {"1e3", true, 1000.f}, {"+4", true, 4.0f},  {"1e60", false, 0},
      {"-1e60", false, 0},  {"2.5x", false, 0},    {" 2.5", false, 0},  {"2.5 ", false, 0},
      {"", false, 0},       {"inf", false, 0},     {"nan", false, 0},   {"1,5", false, 0},
  };
  for (const Case& c : cases) {
    const ConvertedValue<float> converted = DefaultConverter<float>().from_str(c.word);
    EXPECT_EQ(converted.valid(), c.valid) << "'" << c.word << "'";
    if (c.valid) {
      // Compared with a tolerance of a few units in the last place, not bit for bit.
      EXPECT_FLOAT_EQ(converted.value(), c.value) << c.word;
    } else {
      EXPECT_EQ(converted.error(), std::string("Invalid conversion from '") + c.word +
                                       "' to float");
    }
  }
}

// The word is lower-cased before it is compared, which shows in the message: "YES" is reported as
// 'yes'.
TEST(ArgparseConverters, BooleansIgnoreCaseAndOfferTheirChoices) {
  struct Case {
    const char* word;
    bool valid;
    bool value;
    const char* error;
  };
  const Case cases[] = {
      {"true", true, true, ""},    {"TRUE", true, true, ""},  {"1", true, true, ""},
      {"false", true, false, ""},  {"False", true, false, ""}, {"0", true, false, ""},
      {"YES", false, false, "Unexpected value 'yes' (expected one of: true, false)"},
      {"", false, false, "Unexpected value '' (expected one of: true, false)"},
      {"2", false, false, "Unexpected value '2' (expected one of: true, false)"},
  };
  for (const Case& c : cases) {
    const ConvertedValue<bool> converted = DefaultConverter<bool>().from_str(c.word);
    EXPECT_EQ(converted.valid(), c.valid) << c.word;
    if (c.valid) {
      EXPECT_EQ(converted.value(), c.value) << c.word;
    }
    // Checked for valid rows as well: a successful conversion has an empty error.
    EXPECT_EQ(converted.error(), c.error) << c.word;
  }
  EXPECT_EQ(DefaultConverter<bool>().default_choices(),
            (std::vector<std::string>{"true", "false"}));
}

// Words that look like options, the empty word and multi-byte UTF-8 text all pass, so telling
// options from values is not this converter's task.
TEST(ArgparseConverters, StringsAreTakenUnchanged) {
  for (const char* word : {"", " a b ", "-x", "--", "\xc3\xa9.png"}) {
    const ConvertedValue<std::string> converted = DefaultConverter<std::string>().from_str(word);
    EXPECT_TRUE(converted.valid());
    EXPECT_EQ(converted.value(), word);
  }
}

// Types without a name of their own give an empty string; unsigned is one of them although it is
// an integer type.
TEST(ArgparseConverters, TypeNames) {
  EXPECT_EQ(argparse::arg_type<int>(), "integer");
  EXPECT_EQ(argparse::arg_type<long long>(), "integer");
  EXPECT_EQ(argparse::arg_type<float>(), "float");
  EXPECT_EQ(argparse::arg_type<double>(), "float");
  EXPECT_EQ(argparse::arg_type<unsigned>(), "");
  EXPECT_EQ(argparse::arg_type<std::string>(), "");
}

// Stores 7 as a default, then offers a failed conversion and checks that value, provenance and
// both names are still those of the first store. Callers rely on this: a refused word leaves the
// destination as it was.
TEST(ArgparseDestinations, AFailedConversionChangesNothing) {
  ArgValue<int> value;
  EXPECT_EQ(value.value(), 0);
  EXPECT_EQ(value.provenance(), Provenance::UNSET);
  ConvertedValue<int> good;
  EXPECT_FALSE(good.valid());  // nothing set yet
  good.set_value(7);
  value.set(good, Provenance::DEFAULT);
  value.set_argument_name("--n/-n");
  value.set_argument_group("g");
  ConvertedValue<int> bad;
  // The value is set first on purpose: a later error must still turn the result invalid, even
  // though an 8 is inside.
  bad.set_value(8);
  bad.set_error("nope");
  EXPECT_FALSE(bad.valid());
  try {
    value.set(bad, Provenance::COMMAND_LINE);
    // Reached when set returns normally; without it a missing exception would pass unnoticed.
    ADD_FAILURE() << "a failed conversion was stored";
  } catch (const argparse::ArgParseConversionError& error) {
    EXPECT_STREQ(error.what(), "nope");
  }
  EXPECT_EQ(static_cast<int>(value), 7);
  EXPECT_EQ(value.provenance(), Provenance::DEFAULT);
  EXPECT_EQ(value.argument_name(), "--n/-n");
  EXPECT_EQ(value.argument_group(), "g");

  // Uses assignment, not copy construction, because reset_dest of the typed argument clears a
  // destination by assigning to it. All four properties have to travel.
  ArgValue<int> copy;
  copy = value;
  EXPECT_EQ(copy.value(), 7);
  EXPECT_EQ(copy.provenance(), Provenance::DEFAULT);
  EXPECT_EQ(copy.argument_name(), "--n/-n");
  EXPECT_EQ(copy.argument_group(), "g");
}

// The blank inside the value shows that the text is streamed without quotes or escapes.
TEST(ArgparseDestinations, StringValuesPrintAsTheirText) {
  ArgValue<std::string> name;
  ConvertedValue<std::string> converted;
  converted.set_value("in put.png");
  name.set(converted, Provenance::COMMAND_LINE);
  std::ostringstream out;
  out << "Cannot open " << name << "!";
  EXPECT_EQ(out.str(), "Cannot open in put.png!");
}

// A program's own record type with its own converter and choices.
struct Size {
  int width = 0, height = 0;
};
// Shows what a program's converter has to offer: a from_str that returns a ConvertedValue and a
// default_choices list. A ConvertedValue starts out invalid, so the branches set either a value or
// an error.
struct SizeConverter {
  ConvertedValue<Size> from_str(const std::string& word) const {
    ConvertedValue<Size> result;
    if (word == "small") {
      result.set_value({640, 480});
    } else if (word == "large") {
      result.set_value({4000, 3000});
    } else {
      result.set_error("Invalid size: " + word);
    }
    return result;
  }
  std::vector<std::string> default_choices() const { return {"small", "large"}; }
};

TEST(ArgparseDestinations, ProgramConvertersGiveChoicesAndRecords) {
  ArgValue<Size> size;
  EXPECT_EQ(size.value().width, 0);  // value-initialised
  argparse::ArgumentParser parser("p", "");
  argparse::Argument& argument = parser.add_argument<Size, SizeConverter>(size, "--size", "-z");
  // No choices call was made on this argument; the list comes from SizeConverter::default_choices.
  EXPECT_EQ(argument.choices(), (std::vector<std::string>{"small", "large"}));
  parser.parse_args_throw({"--size", "large"});
  EXPECT_EQ(size.value().width, 4000);
  EXPECT_EQ(size.provenance(), Provenance::COMMAND_LINE);

  // Later choices replace the converter's; the converter still decides the value.
  argument.choices({"small", "huge"});
  // Needed before the second parse: the destination still records --size/-z from the command line,
  // so another value would be refused as a repeat before the converter ran.
  parser.reset_destinations();
  try {
    parser.parse_args_throw({"-zhuge"});
    ADD_FAILURE() << "huge was converted";
  } catch (const argparse::ArgParseConversionError& error) {
    // "huge" passes the replaced choices and fails in the converter, whose message "Invalid size:
    // huge" then gains the argument's name. The attached form -zhuge is split into option and
    // value on the way.
    EXPECT_STREQ(error.what(), "Invalid size: huge for --size/-z");
  }
}

}  // namespace
}  // namespace argparse_test
