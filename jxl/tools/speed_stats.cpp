/*
 * Collects the times of repeated runs and turns them into one line of rates. NotifyElapsed filters
 * the times, GetSummary chooses a typical time by the number of runs, and Print divides the
 * recorded image and file sizes by it through SummaryStat. The sizes therefore have to be recorded
 * before Print.
 */
#include "jxl/tools/speed_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/clock.h"

namespace jxl {

double Now() { return lumra::platform::MonotonicSeconds(); }

}  // namespace jxl

namespace jpegxl::tools {

namespace {

// One rate part: prefix, label, rate, unit, then the [slowest, fastest] range and the spread.
std::string SummaryStat(double quantity, const char* unit, const SpeedStats::Summary& s,
                        const char* prefix) {
  // A size of zero drops the whole part, its leading separator included.
  if (quantity == 0.0) return "";
  const double rate = quantity / s.central;
  char spread[20] = "";
  if (s.spread != 0.0) snprintf(spread, sizeof(spread), " (stdev %.3f)", quantity / s.spread);
  char range[20] = "";
  if (s.min != s.max) {
    // The longest time gives the lowest rate, so max comes first: 2 MP with times from 0.5 to 1
    // second prints [2.000, 4.000].
    snprintf(range, sizeof(range), " [%.3f, %.3f]", quantity / s.max, quantity / s.min);
  }
  char text[100];
  snprintf(text, sizeof(text), "%s%.3f %s/s%s%s", s.label, rate, unit, range, spread);
  return std::string(prefix) + text;
}

}  // namespace

void SpeedStats::NotifyElapsed(double elapsed_seconds) {
  if (!(elapsed_seconds > 0.0)) return;  // also drops NaN
  elapsed_.push_back(elapsed_seconds);
}

bool SpeedStats::GetSummary(Summary* s) {
  if (elapsed_.empty()) return false;
  // The range covers the first run too, even where the central value leaves it out.
  s->min = *std::min_element(elapsed_.begin(), elapsed_.end());
  s->max = *std::max_element(elapsed_.begin(), elapsed_.end());
  s->spread = 0.0;
  const size_t n = elapsed_.size();
  if (n == 1) {
    s->label = "";
    s->central = elapsed_[0];
    return true;
  }
  if (n == 2) {
    s->label = "second: ";  // the first run is taken as warm-up
    s->central = elapsed_[1];
    return true;
  }
  // Guards the product against overflow, judging by the first time: 5 seconds over 200 runs is
  // about 1e140 and goes to the median instead.
  if (std::pow(elapsed_[0], static_cast<double>(n)) < 1e100) {
    double product = 1.0;
    for (size_t i = 1; i < n; ++i) product *= elapsed_[i];
    const double geomean = std::pow(product, 1.0 / static_cast<double>(n - 1));
    // Many short runs can underflow the product to zero, which is not normal and also falls
    // through to the median.
    if (std::isnormal(geomean)) {
      s->label = "geomean: ";
      s->central = geomean;
      return true;
    }
  }
  std::sort(elapsed_.begin(), elapsed_.end());
  // For an even count this takes the slower of the two middle times, index 2 of 4.
  s->central = elapsed_[n / 2];
  double sum_squares = 0.0;
  for (const double e : elapsed_) sum_squares += (e - s->central) * (e - s->central);
  s->spread = std::sqrt(sum_squares);
  s->label = "median: ";
  return true;
}

bool SpeedStats::Print(size_t worker_threads) {
  Summary s;
  if (!GetSummary(&s)) return false;
  const std::string mps = SummaryStat(static_cast<double>(xsize_ * ysize_) * 1e-6, "MP", s, ", ");
  const std::string mbs = SummaryStat(static_cast<double>(byte_count_) * 1e-6, "MB", s, ", ");
  std::string reps;
  if (elapsed_.size() > 1) reps = ", " + std::to_string(elapsed_.size()) + " reps";
  fprintf(stderr, "%d x %d%s%s%s, %d threads.\n", static_cast<int>(xsize_),
          static_cast<int>(ysize_), mps.c_str(), mbs.c_str(), reps.c_str(),
          static_cast<int>(worker_threads));
  return true;
}

}  // namespace jpegxl::tools
