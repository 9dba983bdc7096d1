/*
 * Checks the pieces that turn command line text into encoder settings: the value parsers, the
 * key=value hints, the orientation lookup in Exif data, the mode texts and the option
 * registration. Parsers are judged by three things together: the return value, what is left in the
 * destination, and the exact text on standard error, which Quietly captures. Hints that name files
 * use a temporary directory made by the HintsTest fixture, while the Exif cases build their input
 * in memory and then damage single fields.
 */
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jxl/zellenc/compress_args.h"
#include "jxl/zellenc/exif_tiff.h"
#include "jxl/zellenc/flag_processing.h"
#include "jxl/zellenc/mode_report.h"
#include "jxl/zellenc/value_parsers.h"

namespace jpegxl::tools {
namespace {

namespace fs = std::filesystem;

// Runs `f` and returns what it wrote to standard error. Calls must not be nested, since googletest
// allows one capture of a stream at a time. An ASSERT inside `f` would leave only the lambda, so
// the callers use EXPECT there.
std::string Quietly(const std::function<void()>& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

TEST(ParseOverride, OnlyZeroAndOne) {
  jxl::Override value = jxl::Override::kDefault;
  EXPECT_TRUE(ParseOverride("1", &value));
  EXPECT_EQ(value, jxl::Override::kOn);
  EXPECT_TRUE(ParseOverride("0", &value));
  EXPECT_EQ(value, jxl::Override::kOff);
  for (const char* bad : {"01", "true", "", "yes", "2"}) {
    const std::string err = Quietly([&] { EXPECT_FALSE(ParseOverride(bad, &value)) << bad; });
    // The refused text is quoted unchanged, so the empty string gives two spaces in a row:
    // "Invalid flag,  must be 0 or 1".
    EXPECT_EQ(err, std::string("Invalid flag, ") + bad + " must be 0 or 1\n");
  }
}

TEST(ParseInt64, StrtolBaseZero) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  // Base zero reads "0x10" as hexadecimal and "010" as octal, hence 16 and 8. "12px" stops at the
  // 'p' with 12 already converted. The 20-digit number is consumed whole and clamped to the
  // largest long, which equals INT64_MAX where long has 64 bits.
  const Case cases[] = {{"0x10", true, 16}, {"010", true, 8},   {"-1", true, -1},
                        {" 42", true, 42},  {"", true, 0},      {"12px", false, 12},
                        {"1.5", false, 1},  {"99999999999999999999", true, INT64_MAX}};
  for (const Case& c : cases) {
    // No case expects -7, so a destination that was never written would be noticed.
    int64_t value = -7;
    const std::string err = Quietly([&] { EXPECT_EQ(ParseInt64(c.text, &value), c.ok) << c.text; });
    EXPECT_EQ(value, c.value) << c.text;  // stored even when the rest is refused
    EXPECT_EQ(err, c.ok ? "" : std::string("Unable to interpret as signed integer: ") + c.text + ".\n");
  }
}

TEST(ParseFloat, WholeTextAndBounds) {
  float value = 0;
  EXPECT_TRUE(ParseFloat("1.5", &value));
  EXPECT_EQ(value, 1.5f);
  EXPECT_TRUE(ParseFloat("", &value));
  EXPECT_EQ(value, 0.0f);
  EXPECT_TRUE(ParseFloat("1e300", &value));  // beyond float: infinity, not undefined
  EXPECT_TRUE(std::isinf(value));
  EXPECT_EQ(Quietly([&] { EXPECT_FALSE(ParseFloat("abc", &value)); }),
            "Unable to interpret as float: abc.\n");

  // "0" is a valid float, so ParseFloat prints nothing and the bound check refuses it silently.
  // "abc" fails earlier, inside ParseFloat, and so does leave a message.
  EXPECT_EQ(Quietly([&] { EXPECT_FALSE(ParseIntensityTarget("0", &value)); }), "");
  EXPECT_EQ(Quietly([&] { EXPECT_FALSE(ParseIntensityTarget("abc", &value)); }),
            "Unable to interpret as float: abc.\n");
  EXPECT_TRUE(ParseIntensityTarget("250", &value));
  EXPECT_TRUE(ParsePhotonNoiseParameter("0", &value));
  EXPECT_EQ(Quietly([&] { EXPECT_FALSE(ParsePhotonNoiseParameter("-1", &value)); }), "");
}

class HintsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zellenc-hints-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Flattens the hints into pairs, keeping order and duplicates, so that a whole list can be
// compared at once.
std::vector<std::pair<std::string, std::string>> Pairs(const ColorHintsProxy& proxy) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& kv : proxy.target) out.emplace_back(kv.key, kv.value);
  return out;
}

TEST_F(HintsTest, KeyValueForms) {
  ColorHintsProxy proxy;
  EXPECT_TRUE(ParseAndAppendKeyValue("color_space=sRGB", &proxy));
  // The strip form turns its value into the key, so this is stored as ("exif", "") and not as
  // ("strip", "exif").
  EXPECT_TRUE(ParseAndAppendKeyValue("strip=exif", &proxy));
  // Only the first '=' separates, which leaves "b=c" as the value. An empty key, as in the next
  // call, is accepted too.
  EXPECT_TRUE(ParseAndAppendKeyValue("a=b=c", &proxy));
  EXPECT_TRUE(ParseAndAppendKeyValue("=v", &proxy));
  // Without an '=' the text is refused before the proxy is called, so the list below holds four
  // pairs and not five.
  EXPECT_EQ(Quietly([&] { EXPECT_FALSE(ParseAndAppendKeyValue("exif", &proxy)); }),
            "Expected argument as 'key=value' but received 'exif'\n");
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(Pairs(proxy), (std::vector<P>{{"color_space", "sRGB"}, {"exif", ""}, {"a", "b=c"}, {"", "v"}}));
}

TEST_F(HintsTest, FileValuedKeysReadEveryByteInOrder) {
  std::string all_bytes;
  // Covering all 256 byte values, with 0 as the first, exposes a reader that stops at a null byte
  // or translates line ends.
  for (int i = 0; i < 256; ++i) all_bytes += static_cast<char>(i);
  const fs::path icc = dir_ / "p.icc", a = dir_ / "a.xmp", b = dir_ / "b.xmp";
  // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
  // closed before the parser opens it.
  std::ofstream(icc, std::ios::binary) << all_bytes;
  std::ofstream(a, std::ios::binary) << "first";
  std::ofstream(b, std::ios::binary) << "second";
  ColorHintsProxy proxy;
  EXPECT_TRUE(ParseAndAppendKeyValue(("icc_pathname=" + icc.string()).c_str(), &proxy));
  EXPECT_TRUE(ParseAndAppendKeyValue(("xmp=" + a.string()).c_str(), &proxy));
  EXPECT_TRUE(ParseAndAppendKeyValue(("xmp=" + b.string()).c_str(), &proxy));
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(Pairs(proxy), (std::vector<P>{{"icc", all_bytes}, {"xmp", "first"}, {"xmp", "second"}}));
  // A file that cannot be read adds no hint: the list keeps its three entries.
  EXPECT_FALSE(ParseAndAppendKeyValue(("exif=" + (dir_ / "missing").string()).c_str(), &proxy));
  EXPECT_EQ(proxy.target.size(), 3u);
}

// Builds a 26-byte blob with a single directory entry. In both byte orders the type sits at
// offsets 12 to 13, the count at 14 to 17 and the value at 18 to 19; the tests below rely on these
// positions when they patch or cut the blob.
std::vector<uint8_t> ExifWithOrientation(uint16_t type, uint32_t count, uint16_t value,
                                         bool big_endian = false) {
  std::vector<uint8_t> le = {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00,
                             0x12, 0x01, uint8_t(type), uint8_t(type >> 8), uint8_t(count),
                             uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24),
                             uint8_t(value), uint8_t(value >> 8), 0, 0, 0, 0, 0, 0};
  if (!big_endian) return le;
  return {0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x12,
          uint8_t(type >> 8), uint8_t(type), uint8_t(count >> 24), uint8_t(count >> 16),
          uint8_t(count >> 8), uint8_t(count), uint8_t(value >> 8), uint8_t(value), 0, 0, 0, 0, 0, 0};
}

TEST(ExifOrientation, FirstDirectoryShortOnly) {
  using jxl::extras::ExifOrientation;
  EXPECT_EQ(ExifOrientation(ExifWithOrientation(3, 1, 6)), 6u);
  EXPECT_EQ(ExifOrientation(ExifWithOrientation(3, 1, 8, /*big_endian=*/true)), 8u);
  // Orientation values run from 1 to 8, so 9 is refused although the entry is otherwise well
  // formed.
  EXPECT_FALSE(ExifOrientation(ExifWithOrientation(3, 1, 9)));
  EXPECT_FALSE(ExifOrientation(ExifWithOrientation(4, 1, 6)));  // LONG
  EXPECT_FALSE(ExifOrientation(ExifWithOrientation(3, 2, 6)));
  EXPECT_FALSE(ExifOrientation({}));
  // Directory offsets near 2^32 must not wrap into the blob.
  for (uint32_t offset : {0xFFFFFFFEu, 0xFFFFFFF2u, 0xFFFFFFFFu, 7u}) {
    std::vector<uint8_t> exif = ExifWithOrientation(3, 1, 6);
    // Overwrites the directory offset at bytes 4 to 7, low byte first. In 32-bit arithmetic
    // 0xFFFFFFFE + 2 and 0xFFFFFFF2 + 14 both wrap to 0, which would pass a careless bounds check.
    // Offset 7 is inside the blob but one byte ahead of the real directory.
    for (int i = 0; i < 4; ++i) exif[4 + i] = uint8_t(offset >> (8 * i));
    EXPECT_FALSE(ExifOrientation(exif)) << offset;
  }
  // An entry that ends exactly at the blob's end is not read.
  std::vector<uint8_t> cut = ExifWithOrientation(3, 1, 6);
  // The 12-byte entry starts at offset 10 and ends before offset 22, so 22 bytes hold it with
  // nothing to spare. One more byte is enough for it to be read.
  cut.resize(22);
  EXPECT_FALSE(ExifOrientation(cut));
  cut.push_back(0);
  EXPECT_EQ(ExifOrientation(cut), 6u);
}

TEST(ModeReport, ModeAndDistanceTexts) {
  // The arguments are changed step by step, so each expectation depends on the edits above it.
  // Untouched defaults describe the lossless JPEG transcode.
  CompressArgs args;
  EXPECT_EQ(ModeFromArgs(args), "JPEG");
  EXPECT_EQ(DistanceFromArgs(args), "lossless transcode");
  args.lossless_jpeg = 0;
  EXPECT_EQ(ModeFromArgs(args), "VarDCT");
  EXPECT_EQ(DistanceFromArgs(args), "d1.000");
  args.modular = jxl::Override::kOn;
  EXPECT_EQ(ModeFromArgs(args), "Modular");
  args.distance = 0;
  // With the override back at its default, the Modular answer has to come from the distance of 0
  // alone.
  args.modular = jxl::Override::kDefault;
  EXPECT_EQ(ModeFromArgs(args), "Modular");
  EXPECT_EQ(DistanceFromArgs(args), "lossless");
  args.distance = 3e38f;  // 40 digits before the point: still bounded
  const std::string text = DistanceFromArgs(args);
  // Only the leading digits are compared, because a float cannot hold 3e38 exactly and its later
  // digits differ from zero.
  EXPECT_EQ(text.substr(0, 4), "d300");
  EXPECT_LE(text.size(), 99u);

  EXPECT_TRUE(IsJPG({0xFF, 0xD8}));
  // One byte is too short to decide, so the length has to be checked before the second byte is
  // looked at.
  EXPECT_FALSE(IsJPG({0xFF}));
  EXPECT_FALSE(IsJPG({0x89, 'P', 'N', 'G'}));
}

TEST(CompressArgs, RegistersEveryOptionAndTheIdsOfThoseThatMatter) {
  CompressArgs args;
  CommandLineParser parser;
  args.AddCommandLineOptions(&parser);
  // Mixes the accepted spellings: a short option with a separate value, a long one with '=', a
  // long one with a separate value, and -x given twice.
  const char* argv[] = {"zellenc", "in.png", "out.jxl", "-d", "2", "--responsive=1", "-x",
                        "color_space=sRGB", "-x", "strip=xmp", "--group_order", "1"};
  ASSERT_TRUE(parser.Parse(static_cast<int>(std::size(argv)), argv));
  // matched() tells an option that was given from one that merely holds its default, which the
  // stored values alone cannot show.
  EXPECT_TRUE(parser.OptionAt(args.distance_option_id)->matched());
  EXPECT_TRUE(parser.OptionAt(args.responsive_option_id)->matched());
  EXPECT_FALSE(parser.OptionAt(args.quality_option_id)->matched());
  EXPECT_FALSE(parser.OptionAt(args.alpha_distance_option_id)->matched());
  EXPECT_FALSE(parser.OptionAt(args.lossless_jpeg_option_id)->matched());
  EXPECT_EQ(args.distance, 2.0f);
  EXPECT_EQ(args.quality, -1001.0f);
  EXPECT_EQ(args.responsive, 1);
  EXPECT_EQ(args.group_order, jxl::Override::kOn);
  // Repeating -x appends a hint and does not replace the earlier one.
  EXPECT_EQ(args.color_hints_proxy.target.size(), 2u);
  EXPECT_STREQ(args.input, "in.png");
  EXPECT_STREQ(args.output, "out.jxl");
}

TEST(ProcessFlagDeathTest, MessageCarriesTheRuleOrABareFullStop) {
  jxl::extras::JXLCompressParams params;
  const auto reject = [](int64_t) { return false; };
  // The statement runs in a child process that exits with code 1. The parent's `params` stays
  // untouched by both rejected calls, which is why the single option counted at the end comes from
  // the last call.
  EXPECT_EXIT(ProcessFlag<int64_t>("epf", 4, JXL_ENC_FRAME_SETTING_EPF, &params, reject,
                                   "Valid range is {-1, 0, 1, 2, 3}."),
              testing::ExitedWithCode(1),
              "^Invalid flag value for --epf: Valid range is \\{-1, 0, 1, 2, 3\\}\\.\n$");
  EXPECT_EXIT(ProcessFlag<int64_t>("epf", 4, JXL_ENC_FRAME_SETTING_EPF, &params, reject),
              testing::ExitedWithCode(1), "^Invalid flag value for --epf\\.\n$");
  // With no validator the same value 4 is accepted and stored as an integer option.
  ProcessFlag<int64_t>("epf", 4, JXL_ENC_FRAME_SETTING_EPF, &params);
  ASSERT_EQ(params.options.size(), 1u);
  EXPECT_EQ(params.options[0].value.i, 4);
}

}  // namespace
}  // namespace jpegxl::tools
