// Resetting the Exif orientation, including blobs crafted to point outside themselves.
#include "jxl/extras/exif.h"

#include <gtest/gtest.h>

namespace jxl {
namespace {

// One IFD at offset 8 with an Orientation entry of the given type and count, value 6.
std::vector<uint8_t> LittleEndianBlob(uint8_t type = 3, uint8_t count = 1) {
  return {0x49, 0x49, 0x2A, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, type, 0, count, 0, 0, 0,
          6, 0, 0, 0, 0, 0};
}

std::vector<uint8_t> BigEndianBlob() {
  return {0x4D, 0x4D, 0, 0x2A, 0, 0, 0, 8, 0, 2, 0x01, 0x00, 0, 3, 0, 0, 0, 1, 0, 5, 0, 0,
          0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 0};
}

TEST(ResetExifOrientationTest, ResetsAShortOrientationInEitherByteOrder) {
  std::vector<uint8_t> le = LittleEndianBlob();
  ResetExifOrientation(le);
  std::vector<uint8_t> expected = LittleEndianBlob();
  expected[18] = 1;
  EXPECT_EQ(le, expected);

  // The second entry is the orientation; the first (tag 256) stays.
  std::vector<uint8_t> be = BigEndianBlob();
  ResetExifOrientation(be);
  expected = BigEndianBlob();
  expected[30] = 0;
  expected[31] = 1;
  EXPECT_EQ(be, expected);
}

TEST(ResetExifOrientationTest, LeavesWhatItDoesNotUnderstand) {
  struct Case {
    const char* label;
    std::vector<uint8_t> blob;
  };
  std::vector<uint8_t> cut = LittleEndianBlob();
  cut.resize(22);  // the entry would end exactly at the end of the blob
  std::vector<uint8_t> no_entries = LittleEndianBlob();
  no_entries[8] = 0;
  std::vector<uint8_t> bad_magic = LittleEndianBlob();
  bad_magic[2] = 0x2B;
  std::vector<uint8_t> low_offset = LittleEndianBlob();
  low_offset[4] = 7;
  std::vector<uint8_t> offset_past_end = LittleEndianBlob();
  offset_past_end[4] = 11;  // 11 + 14 > 24
  // Offsets that wrap a 32-bit sum round to a small number.
  std::vector<uint8_t> wrapping = LittleEndianBlob();
  wrapping[4] = 0xF4, wrapping[5] = 0xFF, wrapping[6] = 0xFF, wrapping[7] = 0xFF;
  std::vector<uint8_t> wrapping_max = LittleEndianBlob();
  wrapping_max[4] = 0xFF, wrapping_max[5] = 0xFF, wrapping_max[6] = 0xFF, wrapping_max[7] = 0xFF;
  // Many entries announced, few present: the walk stops at the end of the blob.
  std::vector<uint8_t> many = LittleEndianBlob();
  many[8] = 0xFF, many[9] = 0xFF, many[10] = 0x13;
  const Case cases[] = {
      {"short", {0x49, 0x49, 0x2A, 0, 8, 0, 0, 0, 0, 0, 0}},
      {"cut", cut},
      {"no entries", no_entries},
      {"magic", bad_magic},
      {"offset below 8", low_offset},
      {"offset past end", offset_past_end},
      {"wrapping offset", wrapping},
      {"wrapping offset max", wrapping_max},
      {"entries past end", many},
      {"type long", LittleEndianBlob(4)},
      {"count 2", LittleEndianBlob(3, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> blob = c.blob;
    ResetExifOrientation(blob);
    EXPECT_EQ(blob, c.blob);
  }
}

TEST(ResetExifOrientationTest, FirstOrientationEntryEndsTheWalk) {
  // A LONG orientation first, then a SHORT one: neither is changed.
  std::vector<uint8_t> blob = {0x49, 0x49, 0x2A, 0, 8, 0, 0, 0, 2, 0,
                               0x12, 0x01, 4, 0, 1, 0, 0, 0, 6, 0, 0, 0,
                               0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> before = blob;
  ResetExifOrientation(blob);
  EXPECT_EQ(blob, before);
}

}  // namespace
}  // namespace jxl
