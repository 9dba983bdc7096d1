/*
 * Checks the parsers that turn option text into values, and the two flag setters. Apply runs one
 * parser while standard error is captured, so a test can compare the result, the destination and
 * the exact message together. The integer tests go through tables of accepted and refused texts.
 */
#include "jxl/tools/args.h"

#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace jpegxl::tools {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Runs one parser on a text with a sentinel in the destination; returns the message printed.
template <typename T>
std::string Apply(bool (*parser)(const char*, T*), const char* text, bool* ok, T* value) {
  // The capture has to start before the parser runs, and reading it back ends it, so each call
  // sees only its own message.
  CaptureStderr();
  *ok = parser(text, value);
  return GetCapturedStderr();
}

TEST(ValueParsers, Unsigned) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t value;
  };
  // A 0x prefix means hexadecimal and a leading 0 octal, so "010" is 8. Space is accepted in front
  // but not behind, and a minus sign is refused even for zero. The two longest numbers are the
  // largest 64-bit value and one more than it.
  const Case cases[] = {
      {"12", true, 12},  {"0x1F", true, 31}, {"010", true, 8},         {"+7", true, 7},
      {" 5", true, 5},   {"5 ", false, 99},  {"", false, 99},          {"-1", false, 99},
      {" -5", false, 99}, {"-0", false, 99}, {"18446744073709551616", false, 99},
      {"18446744073709551615", true, UINT64_MAX}, {"abc", false, 99},
  };
  for (const Case& c : cases) {
    bool ok;
    // No accepted row yields 99, so finding it afterwards shows that a refused text stored
    // nothing.
    uint64_t value = 99;
    const std::string err = Apply(&ParseUnsigned, c.text, &ok, &value);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(err, c.ok ? "" : "Unable to interpret as unsigned integer: " + std::string(c.text) +
                                   ".\n");
  }
  bool ok;
  uint32_t narrow = 0;
  Apply(&ParseUint32, "4294967297", &ok, &narrow);
  EXPECT_TRUE(ok);
  EXPECT_EQ(narrow, 1u);  // keeps the low 32 bits
  EXPECT_EQ(Apply(&ParseUint32, "-3", &ok, &narrow), "Unable to interpret as unsigned integer: -3.\n");
}

TEST(ValueParsers, Signed) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // Both ends of the int range are accepted and the next number beyond each is refused, not
  // clamped.
  const Case cases[] = {
      {"-1", true, -1},         {"0x10", true, 16},         {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN}, {"2147483648", false, 99}, {"-2147483649", false, 99},
      {"1.5", false, 99},       {"", false, 99},            {"7 ", false, 99},
  };
  for (const Case& c : cases) {
    bool ok;
    int value = 99;
    const std::string err = Apply(&ParseSigned, c.text, &ok, &value);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(err, c.ok ? "" : "Unable to interpret as signed integer: " + std::string(c.text) +
                                   ".\n");
  }
}

TEST(ValueParsers, Double) {
  bool ok;
  double value = 0;
  EXPECT_EQ(Apply(&ParseDouble, "1e3", &ok, &value), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(value, 1000.0);
  // Any start value but 0 will do: it shows that empty text really stores 0.
  value = 5;
  Apply(&ParseDouble, "", &ok, &value);
  EXPECT_TRUE(ok);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(Apply(&ParseDouble, "1.5x", &ok, &value), "Unable to interpret as double: 1.5x.\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(value, 1.5);  // stored before the rest was checked
  // A hexadecimal float: 1 times 2 to the power -2 is 0.25.
  Apply(&ParseDouble, "0x1p-2", &ok, &value);
  EXPECT_TRUE(ok);
  EXPECT_EQ(value, 0.25);
  // Infinity passes, so code that needs a finite number has to check for it.
  Apply(&ParseDouble, "inf", &ok, &value);
  EXPECT_TRUE(ok && std::isinf(value));
}

TEST(ValueParsers, StringsAndFlags) {
  // The old content makes it visible that empty text overwrites the string.
  std::string s = "old";
  EXPECT_TRUE(ParseString("", &s));
  EXPECT_EQ(s, "");
  EXPECT_TRUE(ParseString("a b", &s));
  EXPECT_EQ(s, "a b");
  bool b = false;
  EXPECT_TRUE(SetBooleanTrue(&b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(SetBooleanFalse(&b));
  EXPECT_FALSE(b);
}

}  // namespace
}  // namespace jpegxl::tools
