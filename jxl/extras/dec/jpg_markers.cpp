/*
 * Scans APP segment payloads for known tags and copies the metadata behind them into byte vectors.
 * The two functions share no state; each reads through views, so the segment bytes must stay alive
 * during the call, and passes over segments with another tag. ICC assembly checks the whole set
 * before it writes, while the Exif search stops at its first match.
 */
#include "jxl/extras/dec/jpg_markers.h"

#include <cstring>

namespace jxl {
namespace extras {
namespace {

constexpr uint8_t kIccTag[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr size_t kIccHeaderSize = 14;  // the tag, the sequence number and the segment count
constexpr uint8_t kExifTag[6] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

bool AssembleIccProfile(const std::vector<Span<const uint8_t>>& app2_segments,
                        std::vector<uint8_t>* icc) {
  // Segment counts are one byte, so 255 payload slots cover every valid set.
  Span<const uint8_t> payloads[256] = {};
  // Indexed by the 1-based sequence number, so slot 0 stays unused.
  bool seen[256] = {};
  int expected_count = 0;
  int found = 0;
  for (const Span<const uint8_t>& segment : app2_segments) {
    // The size test must come first: it keeps memcmp and the reads at 12 and 13 inside the
    // segment.
    if (segment.size() < kIccHeaderSize || memcmp(segment.data(), kIccTag, sizeof(kIccTag)) != 0) {
      continue;
    }
    const int sequence = segment[12];
    const int count = segment[13];
    if (sequence == 0 || sequence > count) return false;
    if (expected_count == 0) {
      expected_count = count;
    } else if (count != expected_count) {
      return false;
    }
    if (segment.size() == kIccHeaderSize || seen[sequence]) return false;
    seen[sequence] = true;
    payloads[sequence] = Span<const uint8_t>(segment.data() + kIccHeaderSize,
                                             segment.size() - kIccHeaderSize);
    ++found;
  }
  // Numbers are unique and within the count, so equality means no gap: 1 and 3 of 3 give found 2
  // and fail.
  if (found == 0 || found != expected_count) return false;
  size_t total = 0;
  for (int i = 1; i <= expected_count; ++i) total += payloads[i].size();
  icc->resize(total);
  size_t offset = 0;
  for (int i = 1; i <= expected_count; ++i) {
    memcpy(icc->data() + offset, payloads[i].data(), payloads[i].size());
    offset += payloads[i].size();
  }
  return true;
}

bool FindExif(const std::vector<Span<const uint8_t>>& app1_segments, std::vector<uint8_t>* exif) {
  for (const Span<const uint8_t>& segment : app1_segments) {
    if (segment.size() > 7 && memcmp(segment.data(), kExifTag, sizeof(kExifTag)) == 0) {
      exif->assign(segment.begin() + sizeof(kExifTag), segment.end());
      return true;
    }
  }
  return false;
}

}  // namespace extras
}  // namespace jxl
