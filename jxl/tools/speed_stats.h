// Timing of repeated coding runs: a monotonic clock and the throughput line printed at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jxl {

// Seconds on a monotonic high-resolution clock; only differences are meaningful.
double Now();

}  // namespace jxl

namespace jpegxl::tools {

class SpeedStats {
 public:
  struct Summary {
    const char* label;  // "", "second: ", "geomean: " or "median: "
    double central;     // seconds
    double min;
    double max;
    double spread;
  };

  // Records one repetition; times that are not positive (or NaN) are dropped.
  void NotifyElapsed(double elapsed_seconds);
  void RecordImageSize(uint64_t xsize, uint64_t ysize) {
    xsize_ = xsize;
    ysize_ = ysize;
  }
  void RecordByteCount(uint64_t byte_count) { byte_count_ = byte_count; }

  // False when nothing was recorded. May sort the recorded times.
  bool GetSummary(Summary* summary);
  // Prints one statistics line to standard error; false (and nothing printed) when nothing was
  // recorded.
  bool Print(size_t worker_threads);

 private:
  std::vector<double> elapsed_;
  uint64_t xsize_ = 0;
  uint64_t ysize_ = 0;
  uint64_t byte_count_ = 0;  // size of the coded file, for MB/s
};

}  // namespace jpegxl::tools
