/*
 * Checks how run times become a summary and a printed speed line, that the clock does not go
 * backwards, and that the version banner has the expected shape. The speed tests feed fixed times
 * in seconds to SpeedStats, so labels, averages and rates can be worked out by hand. The banner
 * test cuts the string into version, target list and compiler, and hands the middle part to
 * ExpectTargetList, since the targets depend on the machine.
 */
#include "jxl/tools/speed_stats.h"

#include <jxl/decode.h>

#include <cmath>
#include <algorithm>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "jxl/tools/codec_config.h"

namespace jpegxl::tools {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(SpeedStats, SummaryByNumberOfRuns) {
  struct Case {
    std::vector<double> times;
    std::string label;
    double central, min, max, spread;
  };
  // The label follows the number of runs: none for one, the second run's time for two, the
  // geometric mean from three on. That mean leaves out the first run, while min and max include
  // it: {0.5, 0.1, 0.4} gives sqrt(0.1 * 0.4) = 0.2 with a max of 0.5. In the 1e40 case the spread
  // is the root of the summed squared distances from the median 2.
  const Case cases[] = {
      {{0.5}, "", 0.5, 0.5, 0.5, 0},
      {{0.3, 0.2}, "second: ", 0.2, 0.2, 0.3, 0},
      {{0.5, 0.1, 0.4}, "geomean: ", 0.2, 0.1, 0.5, 0},
      {{3, 2, 1}, "geomean: ", std::sqrt(2.0), 1, 3, 0},
      // The first run is so long that its n-th power overflows the geomean test: median instead.
      {{1e40, 2, 1}, "median: ", 2, 1, 1e40, std::sqrt(1.0 + (1e40 - 2) * (1e40 - 2))},
      // Tiny times make the geometric mean subnormal: median of sorted values.
      {{1e-200, 1e-200, 1e-200, 1e-200}, "median: ", 1e-200, 1e-200, 1e-200, 0},
  };
  for (const Case& c : cases) {
    SpeedStats stats;
    for (const double t : c.times) stats.NotifyElapsed(t);
    SpeedStats::Summary s;
    ASSERT_TRUE(stats.GetSummary(&s));
    EXPECT_EQ(std::string(s.label), c.label) << c.times.size();
    // The tolerance scales with the value, as the cases run from 1e-200 to 2; min and max are
    // taken from the input unchanged and must match exactly.
    EXPECT_NEAR(s.central, c.central, 1e-12 * c.central);
    EXPECT_EQ(s.min, c.min);
    EXPECT_EQ(s.max, c.max);
    EXPECT_DOUBLE_EQ(s.spread, c.spread);
  }
}

TEST(SpeedStats, DropsNonPositiveTimesAndPrintsNothingWithoutRuns) {
  SpeedStats stats;
  stats.NotifyElapsed(0.0);
  stats.NotifyElapsed(-1.0);
  // NaN compares false with everything, so a check written as t <= 0 would let it through.
  stats.NotifyElapsed(std::nan(""));
  SpeedStats::Summary s;
  EXPECT_FALSE(stats.GetSummary(&s));
  CaptureStderr();
  EXPECT_FALSE(stats.Print(4));
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(SpeedStats, PrintLines) {
  SpeedStats one;
  one.NotifyElapsed(0.25);
  // 1000 x 500 is 0.5 megapixels, and 0.5 / 0.25 s gives the 2.000 MP/s below. A single run prints
  // neither a label nor a repetition count.
  one.RecordImageSize(1000, 500);
  CaptureStderr();
  EXPECT_TRUE(one.Print(8));
  EXPECT_EQ(GetCapturedStderr(), "1000 x 500, 2.000 MP/s, 8 threads.\n");

  SpeedStats three;
  // The central time is 0.2 s, so 1 MP gives 5 MP/s and 2,000,000 bytes give 10 MB/s. Speed is the
  // inverse of time, so the lower bound in brackets comes from the slowest run (1 / 0.5 = 2) and
  // the upper from the fastest (1 / 0.1 = 10).
  for (const double t : {0.5, 0.1, 0.4}) three.NotifyElapsed(t);
  three.RecordImageSize(1000, 1000);
  three.RecordByteCount(2000000);
  CaptureStderr();
  EXPECT_TRUE(three.Print(0));
  EXPECT_EQ(GetCapturedStderr(),
            "1000 x 1000, geomean: 5.000 MP/s [2.000, 10.000], "
            "geomean: 10.000 MB/s [4.000, 20.000], 3 reps, 0 threads.\n");

  // Two equal runs: the expected line has a repetition count but no bracketed range.
  SpeedStats same;
  same.NotifyElapsed(1.0);
  same.NotifyElapsed(1.0);
  same.RecordImageSize(2000, 1000);
  CaptureStderr();
  EXPECT_TRUE(same.Print(1));
  EXPECT_EQ(GetCapturedStderr(), "2000 x 1000, second: 2.000 MP/s, 2 reps, 1 threads.\n");
}

TEST(SpeedStats, MedianLineCarriesSpread) {
  SpeedStats stats;
  // The median of 2 s gives 0.5 MP/s. The 1e40 s run rounds to 0.000 as the lower bound, and the 1
  // s run gives the upper bound of 1.000.
  for (const double t : {1e40, 2.0, 1.0}) stats.NotifyElapsed(t);
  stats.RecordImageSize(1000, 1000);
  CaptureStderr();
  EXPECT_TRUE(stats.Print(2));
  EXPECT_EQ(GetCapturedStderr(),
            "1000 x 1000, median: 0.500 MP/s [0.000, 1.000] (stdev 0.000), 3 reps, 2 threads.\n");
}

TEST(Clock, IsMonotonic) {
  const double a = jxl::Now();
  const double b = jxl::Now();
  // Equality is allowed because two readings may fall within one clock tick.
  EXPECT_GE(b, a);
  EXPECT_GT(a, 0.0);
}

// Checks the bracketed target list: known targets best first, at most one of them wrapped in
// underscores as the dispatched one, else a note naming the dispatched target.
void ExpectTargetList(const std::string& list) {
  if (list == "no targets found") return;
  const std::vector<std::string> order = {"AVX2", "SSE4", "SSE2"};
  std::vector<std::string> items;
  size_t start = 0;
  for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
    items.push_back(list.substr(start, comma - start));
  }
  // The text after the last comma, or the whole list when it has no comma, so items holds at least
  // one entry.
  items.push_back(list.substr(start));
  int marked = 0;
  // Lowest index in order that the next name may have. After SSE4 (index 1) it is 2, so SSE2
  // passes while a repeated SSE4 or a late AVX2 fails.
  size_t last_rank = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    std::string name = items[i];
    // This note has to be the last item and excludes an underscored one, since both name the
    // dispatched target. The prefix is 24 characters long, so a longer item does carry a name.
    if (name.rfind("unsupported but chosen: ", 0) == 0) {
      EXPECT_EQ(i + 1, items.size()) << list;
      EXPECT_EQ(marked, 0) << list;
      EXPECT_GT(name.size(), 24u) << list;
      continue;
    }
    // The length check ensures that at least one character remains between the underscores.
    if (name.size() > 2 && name.front() == '_' && name.back() == '_') {
      ++marked;
      name = name.substr(1, name.size() - 2);
    }
    const auto rank = std::find(order.begin(), order.end(), name);
    ASSERT_NE(rank, order.end()) << list;
    EXPECT_GE(static_cast<size_t>(rank - order.begin()), last_rank) << list;
    last_rank = static_cast<size_t>(rank - order.begin()) + 1;
  }
  EXPECT_LE(marked, 1) << list;
}

TEST(CodecConfig, BannerShape) {
  // The number packs major, minor and patch in steps of a thousand: 11002 gives 0, 11 and 2, hence
  // v0.11.2.
  const uint32_t v = JxlDecoderVersion();
  const std::string version = "v" + std::to_string(v / 1000000) + "." +
                              std::to_string(v / 1000 % 1000) + "." + std::to_string(v % 1000);
  EXPECT_EQ(version, "v0.11.2");
  const std::string banner = CodecConfigString(v);
  ASSERT_EQ(banner.rfind(version + " [", 0), 0u) << banner;
  const size_t close = banner.find("] {");
  ASSERT_NE(close, std::string::npos) << banner;
  // The 2 skips the space and opening bracket after the version, both in the start and in the
  // length.
  ExpectTargetList(banner.substr(version.size() + 2, close - version.size() - 2));
  const std::string compiler = banner.substr(close + 3);
  ASSERT_FALSE(compiler.empty());
  EXPECT_EQ(compiler.back(), '}') << banner;
  const size_t space = compiler.find(' ');
  ASSERT_NE(space, std::string::npos) << banner;
  // After the space only digits and dots may follow, so the first other character must be the
  // closing brace at the very end.
  EXPECT_EQ(compiler.find_first_not_of("0123456789.", space + 1), compiler.size() - 1) << banner;

  const std::string bare = CodecConfigString(0);
  EXPECT_EQ(bare[0], '[') << bare;  // no version, and the tools version "(unknown)" is left out
  // Dropping the version also drops the space after it, hence the + 1.
  EXPECT_EQ(bare, banner.substr(version.size() + 1));
}

}  // namespace
}  // namespace jpegxl::tools
