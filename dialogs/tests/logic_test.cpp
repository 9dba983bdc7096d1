// The dialogs' decisions that need no display: escapes, filters, the progress protocol, list rows
// and answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/list_rows.h"
#include "dialogs/progress_protocol.h"
#include "dialogs/text.h"

namespace lumra::dialogs {
namespace {

// Decoding is one pass from the left, and each pair it recognises is consumed whole. In the third
// case the text holds two backslashes and an n: the backslashes become one and the n stays a
// letter, so no newline appears. Three backslashes become two, one from the pair and one left over
// at the end.
TEST(DialogsText, Unescape) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\\nb", "a\nb"},     {"a\\tb", "a\tb"},   {"a\\\\nb", "a\\nb"}, {"a\\xb", "a\\xb"},
      {"end\\", "end\\"},    {"\\\\\\", "\\\\"},  {"\\", "\\"},         {"", ""},
      {"\\\\\\n", "\\\n"},   {"é\\n", "é\n"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(unescape(in).raw(), out) << in;
}

// The first bar alone separates name from patterns, so 'A|*.a|*.b' gives the single pattern
// '*.a|*.b'. Blanks around the name are trimmed, and patterns may be separated by a newline as
// well as a space.
TEST(DialogsText, SplitFilter) {
  struct Case {
    std::string value, name;
    std::vector<Glib::ustring> patterns;
  };
  const std::vector<Case> cases = {
      {"Images | *.png *.jpg", "Images", {"*.png", "*.jpg"}},
      {" \tRaw\t | *.dng\n*.cr2 ", "Raw", {"*.dng", "*.cr2"}},
      {"  Everything  ", "Everything", {"*"}},
      {"| *.a", "| *.a", {"*.a"}},  // no name part: named by the whole value
      {"Text|", "Text", {"*"}},
      {"A|*.a|*.b", "A", {"*.a|*.b"}},
  };
  for (const Case& c : cases) {
    const FilterSpec spec = splitFilter(c.value);
    EXPECT_EQ(spec.name, c.name) << c.value;
    EXPECT_EQ(spec.patterns, c.patterns) << c.value;
  }
}

// One input line and the update expected from it; the sentinels stand for fields the update leaves
// empty.
struct Step {
  const char* line;  // nullptr: end of input
  int percent;       // -1: unchanged
  const char* label; // nullptr: unchanged
  bool finish;
};

// Feeds the steps through one copy of the state, so what an earlier line did carries over to later
// ones and the order within a table matters. The caller's state stays as it was set up.
void play(ProgressState state, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    const std::string text = s.line ? s.line : "";
    // End of input is a null pointer, which differs from a pointer to an empty string: the empty
    // line changes nothing, while end of input can finish the dialog.
    const ProgressUpdate u = progressLine(state, s.line ? &text : nullptr);
    const std::string where = s.line ? std::string("line '") + s.line + "'" : "end of input";
    EXPECT_EQ(u.percent.value_or(-1), s.percent) << where;
    EXPECT_EQ(u.label.has_value(), s.label != nullptr) << where;
    // The check above reports a mismatch but does not stop the test, so both sides must exist
    // before the texts are compared.
    if (u.label && s.label) {
      EXPECT_EQ(u.label->raw(), s.label) << where;
    }
    EXPECT_EQ(u.finish, s.finish) << where;
  }
}

// A number line is digits followed by optional spaces or carriage returns. A leading blank, a
// sign, a percent sign or a trailing tab makes the line count for nothing. End of input finishes
// here because 100 was never reached, and a second end does not finish again.
TEST(DialogsProgress, NumberLines) {
  ProgressState state;
  play(state, {{"10", 10, nullptr, false},
               {"50  ", 50, nullptr, false},
               {"60\r", 60, nullptr, false},
               {"70 \r \r", 70, nullptr, false},
               {"007", 7, nullptr, false},
               {" 20", -1, nullptr, false},
               {"20%", -1, nullptr, false},
               {"-5", -1, nullptr, false},
               {"+5", -1, nullptr, false},
               {"5\t", -1, nullptr, false},
               {"", -1, nullptr, false},
               {"   ", -1, nullptr, false},
               {"0", 0, nullptr, false},
               {"99", 99, nullptr, false},
               {nullptr, -1, nullptr, true},
               {nullptr, -1, nullptr, false}});
}

// 150 is capped to 100 and finishes. The state remembers this, so neither the later 100 nor end of
// input reports a finish again.
TEST(DialogsProgress, HundredAndAboveFinishOnce) {
  ProgressState state;
  play(state, {{"150", 100, nullptr, true},
               {"30", 30, nullptr, false},  // the bar still follows after finishing
               {"100", 100, nullptr, false},
               {nullptr, -1, nullptr, false}});
  // This number does not fit in 64 bits; it still has to count as 100 or more instead of wrapping
  // or being ignored.
  ProgressState overflow;
  play(overflow, {{"99999999999999999999999", 100, nullptr, true}});
}

// Spaces after the # are dropped but a tab there is kept, trailing blanks and carriage returns go,
// and escapes are decoded. A bare # clears the label, which differs from leaving it unchanged, and
// markup characters pass through as they are.
TEST(DialogsProgress, LabelLines) {
  ProgressState state;
  state.hasLabel = true;
  play(state, {{"#   two\\twords", -1, "two\twords", false},
               {"#\tkept tab", -1, "\tkept tab", false},
               {"#", -1, "", false},
               {"#    ", -1, "", false},
               {"#<b>x</b> ", -1, "<b>x</b>", false},
               {"# a\\nb\r", -1, "a\nb", false}});
  // With no label to show, a # line yields no update, but numbers still move the bar.
  ProgressState noLabel;
  play(noLabel, {{"# ignored", -1, nullptr, false}, {"40", 40, nullptr, false}});
}

// While pulsating, even 100 neither moves the bar nor finishes; end of input still does finish.
TEST(DialogsProgress, PulsatingBarIgnoresNumbers) {
  ProgressState state;
  state.pulsate = true;
  state.hasLabel = true;
  play(state, {{"50", -1, nullptr, false},
               {"100", -1, nullptr, false},
               {"# busy", -1, "busy", false},
               {nullptr, -1, nullptr, true}});
}

TEST(DialogsProgress, InitialPercentIsClamped) {
  EXPECT_EQ(initialPercent(250), 100);
  EXPECT_EQ(initialPercent(-3), 0);
  EXPECT_EQ(initialPercent(42), 42);
}

// Converts the literals to the string type of the cells, so that whole rows can be compared at
// once.
std::vector<Glib::ustring> words(std::initializer_list<const char*> list) {
  return std::vector<Glib::ustring>(list.begin(), list.end());
}

// Three words in rows of two make one full row, and the leftover 'c' is dropped. Zero columns give
// no rows at all.
TEST(DialogsList, GroupsDropAShortTail) {
  const auto rows = groupRows(words({"a", "b", "c"}), 2, false, false);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].cells, words({"a", "b"}));
  EXPECT_TRUE(groupRows(words({"a"}), 0, false, false).empty());
}

// The first word of each group becomes the on flag and leaves the cells, so two columns keep one
// cell. 'TRUE', 'true' and '1' switch a row on; 'True' and 'yes' do not.
TEST(DialogsList, ToggleWords) {
  const auto rows = groupRows(words({"TRUE", "a", "true", "b", "1", "c", "True", "d", "yes", "e", "FALSE", "f"}), 2,
                              true, false);
  ASSERT_EQ(rows.size(), 6u);
  const bool on[] = {true, true, true, false, false, false};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].on, on[i]) << i;
    EXPECT_EQ(rows[i].cells.size(), 1u);
  }
  EXPECT_EQ(rows[3].cells[0], "d");
}

// Of the two rows marked TRUE the later one is switched off, so a radio list starts with at most
// one choice.
TEST(DialogsList, RadioKeepsTheFirstOnRow) {
  const auto rows = groupRows(words({"FALSE", "a", "TRUE", "b", "TRUE", "c"}), 2, true, true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows[0].on);
  EXPECT_TRUE(rows[1].on);
  EXPECT_FALSE(rows[2].on);
}

// Columns count from 1, and 0 asks for all cells of the chosen rows, joined with the same
// separator as the rows. A column past the end or an empty choice gives an empty answer.
TEST(DialogsList, Answers) {
  const ListRow a{false, words({"a1", "a2", "a3"})};
  const ListRow b{false, words({"b1", "b2", "b3"})};
  EXPECT_EQ(listAnswer({&a, &b}, 1, false, "|"), "a1|b1");
  EXPECT_EQ(listAnswer({&a, &b}, 0, false, ";"), "a1;a2;a3;b1;b2;b3");
  EXPECT_EQ(listAnswer({&b}, 3, false, "|"), "b3");
  EXPECT_EQ(listAnswer({&b}, 9, false, "|"), "");
  EXPECT_EQ(listAnswer({}, 1, false, "|"), "");

  // Toggle lists: cells are view columns 2.., the default column 1 means the first text column.
  const ListRow t{true, words({"x", "y"})};
  // With the toggle as view column 1, column 2 is cell 0 and column 3 is cell 1.
  EXPECT_EQ(listAnswer({&t}, 2, true, "|"), "x");
  EXPECT_EQ(listAnswer({&t}, 3, true, "|"), "y");
  EXPECT_EQ(listAnswer({&t}, 0, true, "|"), "x|y");
  EXPECT_EQ(listAnswer({&t, &t}, 1, true, "|"), "x|x");
}

}  // namespace
}  // namespace lumra::dialogs
