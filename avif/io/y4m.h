// YUV4MPEG2 streams: one frame read into an avifImage plane by plane (optionally continuing a
// multi-frame stream), and one frame written with a fixed header.
#pragma once

#include <cstdint>

#include <avif/avif.h>

// The frame rate of a stream as duration / timescale; both 0 when the header has none.
struct avifSourceTiming {
  uint64_t duration;   // frame-rate denominator
  uint64_t timescale;  // frame-rate numerator
};

// Opaque: what the next y4mRead call needs to continue the same stream.
struct y4mReadState;

// Reads one frame from `filename` (null = standard input, "(stdin)" in messages). With
// `frameIter`, a non-null *frameIter continues that stream, and after the call *frameIter is
// non-null exactly when another frame follows.
bool y4mRead(const char* filename, uint32_t imageSizeLimit, avifImage* image,
             avifSourceTiming* sourceTiming, y4mReadState** frameIter);

// Releases a stream state that the caller will not read to its end (closes its file) and clears
// the handle. Null handles are fine.
void y4mReadStateDestroy(y4mReadState** frameIter);

// Writes one frame of `image`; prints "Wrote Y4M: <name>" on success.
bool y4mWrite(const char* filename, const avifImage* image);
