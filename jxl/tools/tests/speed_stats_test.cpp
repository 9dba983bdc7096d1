#include "jxl/tools/speed_stats.h"

#include <jxl/decode.h>

#include <cmath>
#include <iterator>
#include <regex>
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
  one.RecordImageSize(1000, 500);
  CaptureStderr();
  EXPECT_TRUE(one.Print(8));
  EXPECT_EQ(GetCapturedStderr(), "1000 x 500, 2.000 MP/s, 8 threads.\n");

  SpeedStats three;
  for (const double t : {0.5, 0.1, 0.4}) three.NotifyElapsed(t);
  three.RecordImageSize(1000, 1000);
  three.RecordByteCount(2000000);
  CaptureStderr();
  EXPECT_TRUE(three.Print(0));
  EXPECT_EQ(GetCapturedStderr(),
            "1000 x 1000, geomean: 5.000 MP/s [2.000, 10.000], "
            "geomean: 10.000 MB/s [4.000, 20.000], 3 reps, 0 threads.\n");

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
  EXPECT_GE(b, a);
  EXPECT_GT(a, 0.0);
}

TEST(CodecConfig, BannerShape) {
  const uint32_t v = JxlDecoderVersion();
  const std::string version = "v" + std::to_string(v / 1000000) + "." +
                              std::to_string(v / 1000 % 1000) + "." + std::to_string(v % 1000);
  EXPECT_EQ(version, "v0.11.2");
  const std::string target = "(AVX2|SSE4|SSE2)";
  // Listed targets in best-first order, the dispatched one in underscores, or a note when the
  // dispatched target is not among them.
  const std::regex shape("^" + std::string("v0\\.11\\.2 ") + "\\[(((_" + target + "_|" + target +
                         ")(,(_" + target + "_|" + target + "))*(,unsupported but chosen: [A-Z0-9_]+)?)" +
                         "|no targets found)\\] \\{[A-Za-z]+ [0-9.]+\\}$");
  const std::string banner = CodecConfigString(v);
  EXPECT_TRUE(std::regex_match(banner, shape)) << banner;
  // At most one listed target is marked as dispatched.
  const std::regex marked("[\\[,]_");
  EXPECT_LE(std::distance(std::sregex_iterator(banner.begin(), banner.end(), marked),
                          std::sregex_iterator()),
            1)
      << banner;
  const size_t avx2 = banner.find("AVX2"), sse2 = banner.find("SSE2");
  if (avx2 != std::string::npos && sse2 != std::string::npos) {
    EXPECT_LT(avx2, sse2);
  }

  const std::string bare = CodecConfigString(0);
  EXPECT_EQ(bare[0], '[') << bare;  // no version, and the tools version "(unknown)" is left out
}

}  // namespace
}  // namespace jpegxl::tools
