// Worker-thread counts of the AVIF programs.
#pragma once

// Number of logical processors online; at least 1.
int avifQueryCPUCount();

// A -j/--jobs count as the codecs get it: below 1 becomes 1, and counts far beyond any machine
// become 1024, since some AV1 codecs abort the process when they cannot start that many threads.
inline int avifClampJobs(int requested) {
  constexpr int kMaxJobs = 1024;
  return requested < 1 ? 1 : requested > kMaxJobs ? kMaxJobs : requested;
}
