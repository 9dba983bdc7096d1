// ovoenc's value parsers, where the command line puts per-input settings, and the output write.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "avif/ovoenc/command_line.h"
#include "avif/ovoenc/settings.h"
#include "avif/ovoenc/settings_check.h"
#include "avif/ovoenc/value_parsing.h"
#include "avif/ovoenc/write_avif.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(ParseU32List, Cases) {
  struct Case {
    const char* text;
    int count;
    char delimiter;
    bool ok;
    std::vector<uint32_t> values;
  };
  const Case cases[] = {
      {"1,2", 2, ',', true, {1, 2}},
      {"1,,2", 2, ',', true, {1, 2}},          // empty fields are skipped
      {"1,2,3", 2, ',', true, {1, 2}},         // extra fields are not looked at
      {"1", 2, ',', false, {}},                // too few
      {"x,7", 2, ',', true, {0, 7}},           // non-numeric is 0
      {"8", 1, ',', true, {8}},
      {"8,8", 1, ',', false, {}},              // count 1 refuses the delimiter
      {"64x32", 2, 'x', true, {64, 32}},
      {"", 2, ',', false, {}},
      {"4294967298x1", 2, 'x', true, {UINT32_MAX, 1}},  // beyond 32 bits saturates, never wraps
      {"18446744073709551618", 1, ',', true, {UINT32_MAX}},
  };
  for (const Case& c : cases) {
    uint32_t values[8] = {};
    EXPECT_EQ(parseU32List(values, c.count, c.text, c.delimiter), c.ok) << c.text;
    // A refused list may already have stored its leading fields ("1" with count 2 stores 1 before
    // the second is missed), so values are compared only for rows that succeed.
    for (size_t i = 0; c.ok && i < c.values.size(); ++i) EXPECT_EQ(values[i], c.values[i]) << c.text;
  }
  // Only the first 127 characters are read.
  const std::string longText = std::string(126, '0') + "1,2";
  uint32_t values[2];
  // The copy keeps 126 zeros and the 1 and cuts off ",2", so one field is found where two are
  // wanted.
  EXPECT_FALSE(parseU32List(values, 2, longText.c_str(), ','));
}

TEST(ParseOptionSuffix, Suffixes) {
  EXPECT_EQ(parseOptionSuffix("-q", false), 0);
  EXPECT_EQ(parseOptionSuffix("-q:u", true), 1);
  EXPECT_EQ(parseOptionSuffix("-q:update", true), 1);
  // The suffix is compared as a whole, so a mere beginning of ":update" is an error, as is a colon
  // with nothing after it.
  EXPECT_EQ(parseOptionSuffix("-q:up", true), 2);
  EXPECT_EQ(parseOptionSuffix("-q:", true), 2);
}

TEST(QualityFromQuantizers, IntegerFormula) {
  // The halved sum 50 / 2 = 25 gives (63 - 25) * 100 + 31 = 3831, and 3831 / 63 truncates to 60.
  EXPECT_EQ(avifQualityFromQuantizers(10, 40), 60);
  EXPECT_EQ(avifQualityFromQuantizers(0, 0), 100);
  EXPECT_EQ(avifQualityFromQuantizers(63, 63), 0);
  EXPECT_EQ(avifQualityFromQuantizers(0, 63), 51);  // (63 - 31) * 100 + 31 = 3231, / 63
}

// Filled in place through a pointer: a copy of this struct would have its own strings, while its
// settings and file names still pointed into the original's.
struct Parsed {
  std::vector<std::string> args;  // the settings point into these
  avifRunOutcome outcome;
  avifSettings settings;
  std::vector<avifInputFile> inputs;
};

// Parses and finalizes a command line (no file is opened: the names need not exist).
void Parse(std::vector<std::string> args, Parsed* parsed) {
  parsed->args = std::move(args);
  parsed->args.insert(parsed->args.begin(), "ovoenc");
  std::vector<char*> argv;
  // Pointers are taken only after the insert above, which can reallocate the vector and move the
  // characters of short strings.
  for (std::string& a : parsed->args) argv.push_back(a.data());
  avifInputFileSettings pending;
  parsed->outcome = avifParseCommandLine(static_cast<int>(argv.size()), argv.data(),
                                         &parsed->settings, &parsed->inputs, &pending);
  // Finalizing runs only for a command line that is to continue, so that the outcome of an early
  // end such as -V is kept.
  if (parsed->outcome == avifRunOutcome::kContinue) {
    parsed->outcome = avifFinalizeSettings(&parsed->settings, &parsed->inputs, pending);
  }
}

// The option stands between the two inputs, so it reaches b.png alone; the last of the three names
// is the output.
TEST(CommandLine, UpdatableSettingsLandOnTheRightInput) {
  Parsed p;
  Parse({"a.png", "-q:u", "50", "b.png", "out.avif"}, &p);
  ASSERT_EQ(p.outcome, avifRunOutcome::kContinue);
  ASSERT_EQ(p.inputs.size(), 2u);
  EXPECT_STREQ(p.settings.outputFilename, "out.avif");
  EXPECT_EQ(p.inputs[0].settings.quality.value, 60);  // the default of the first input
  EXPECT_FALSE(p.settings.qualityIsConstrained);
  EXPECT_EQ(p.inputs[1].settings.quality.value, 50);
  EXPECT_EQ(p.inputs[1].settings.qualityAlpha.value, 50);  // alpha follows colour

  // A fresh object, since a second parse into p would start from the settings and inputs left by
  // the first.
  Parsed q;
  Parse({"--qalpha", "80", "a.png", "-q:u", "30", "b.png", "out.avif"}, &q);
  ASSERT_EQ(q.outcome, avifRunOutcome::kContinue);
  EXPECT_TRUE(q.settings.qualityAlphaIsConstrained);
  EXPECT_FALSE(q.settings.qualityIsConstrained);
  // The alpha default stops at the first input with its own alpha quality.
  EXPECT_FALSE(q.inputs[1].settings.qualityAlpha.set);
}

// Here -q 40 and k1 come before out.avif, the tile rows and k2 after it, and all four must end up
// on the single standard input.
TEST(CommandLine, NameBeforeStdinBecomesTheOutputAndLendsItsSettings) {
  Parsed p;
  Parse({"-q", "40", "-a", "k1=1", "out.avif", "--tilerowslog2:u", "2", "-a:u", "k2=2", "--stdin"},
        &p);
  ASSERT_EQ(p.outcome, avifRunOutcome::kContinue);
  ASSERT_EQ(p.inputs.size(), 1u);
  EXPECT_EQ(p.inputs[0].filename, nullptr);
  EXPECT_STREQ(p.settings.outputFilename, "out.avif");
  const avifInputFileSettings& s = p.inputs[0].settings;
  EXPECT_EQ(s.quality.value, 40);
  EXPECT_EQ(s.tileRowsLog2.value, 2);
  EXPECT_EQ(s.autoTiling.value, 0);
  // The :u form of -a adds to the options given earlier rather than replacing them, and their
  // order is kept.
  ASSERT_EQ(s.codecSpecificOptions.entries.size(), 2u);
  EXPECT_EQ(s.codecSpecificOptions.entries[0].key, "k1");
  EXPECT_EQ(s.codecSpecificOptions.entries[1].key, "k2");
}

// The text is split at the equals sign: without one it is all key and the value is empty, and a
// prefix such as "color:" stays in the key.
TEST(CommandLine, AdvancedOptionWithoutValue) {
  Parsed p;
  Parse({"-a", "cpu-used", "-a", "color:sharpness=2", "a.png", "out.avif"}, &p);
  ASSERT_EQ(p.outcome, avifRunOutcome::kContinue);
  const auto& entries = p.inputs[0].settings.codecSpecificOptions.entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, "cpu-used");
  EXPECT_EQ(entries[0].value, "");
  EXPECT_EQ(entries[1].key, "color:sharpness");
  EXPECT_EQ(entries[1].value, "2");
}

TEST(CommandLine, LosslessSetsIdentityAndPinsQuantizers) {
  Parsed p;
  Parse({"-l", "a.png", "out.avif"}, &p);
  ASSERT_EQ(p.outcome, avifRunOutcome::kContinue);
  EXPECT_EQ(p.settings.matrixCoefficients, AVIF_MATRIX_COEFFICIENTS_IDENTITY);
  EXPECT_EQ(p.inputs[0].settings.maxQuantizer.value, 0);
  EXPECT_EQ(p.inputs[0].settings.qualityAlpha.value, 100);
}

TEST(CommandLine, HelpAndVersionSucceed) {
  Parsed p;
  testing::internal::CaptureStdout();
  Parse({"-V"}, &p);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(p.outcome, avifRunOutcome::kSuccess);
  // Searching backwards from position 0 can match only there, which makes this a test of the
  // prefix.
  EXPECT_EQ(out.rfind("Version: ", 0), 0u);
}

using WriteOutputFile = lumra::testing::ScratchDirTest;

// A file that cannot be opened reads as empty, so a missing file fails the comparisons below.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The write itself refuses an existing file under --no-overwrite: a file that appears after the
// early check (another writer racing us) is kept, not replaced.
TEST_F(WriteOutputFile, NoOverwriteKeepsAFileThatAppearedAfterTheCheck) {
  const std::string path = Write("out.avif", "theirs");
  uint8_t bytes[] = {'o', 'u', 'r', 's'};
  // Borrows the local array, so it must not be passed to avifRWDataFree.
  const avifRWData data = {bytes, sizeof(bytes)};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(avifWriteOutputFile(path.c_str(), data, /*noOverwrite=*/true));
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "already exists and --no-overwrite was specified\n"),
            std::string::npos);
  EXPECT_EQ(Contents(path), "theirs");

  testing::internal::CaptureStdout();
  EXPECT_TRUE(avifWriteOutputFile(path.c_str(), data, /*noOverwrite=*/false));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrote AVIF: " + path + "\n");
  // The new text is two bytes shorter than the old, so an exact match also shows that the old file
  // was truncated.
  EXPECT_EQ(Contents(path), "ours");
}

}  // namespace
