/*
 * Drives ChunkedInput over temporary files with a known byte pattern and compares what it holds
 * after a Refill with the bytes expected at that file position. The argument of Refill is the
 * number of unconsumed bytes at the end of the buffer to keep, and new data follows them. The
 * tests cover the kept tail, the end of the file, a refused reallocation and a read that fails.
 */
#include "jxl/zellinfo/chunked_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zellinfo {
namespace {

using Result = ChunkedInput::Result;
constexpr size_t kChunk = ChunkedInput::kChunkSize;

struct FileCloser {
  // unique_ptr skips the deleter for a null pointer, so a failed fopen does not reach fclose.
  void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A temporary file holding bytes 0, 1, 2, ... (mod 251) so every position is recognisable.
FilePtr PatternFile(size_t size) {
  FilePtr file(tmpfile());
  for (size_t i = 0; i < size; ++i) fputc(static_cast<int>(i % 251), file.get());
  rewind(file.get());
  return file;
}

std::vector<uint8_t> Pattern(size_t from, size_t count) {
  std::vector<uint8_t> bytes;
  for (size_t i = from; i < from + count; ++i) bytes.push_back(static_cast<uint8_t>(i % 251));
  return bytes;
}

std::vector<uint8_t> Contents(const ChunkedInput& input) {
  return std::vector<uint8_t>(input.data(), input.data() + input.size());
}

TEST(ZellinfoChunkedInput, KeepsAnOverlappingTailInOrder) {
  FilePtr file = PatternFile(5000);
  ChunkedInput input(file.get());
  ASSERT_EQ(input.Refill(0), Result::kRead);
  ASSERT_EQ(input.size(), kChunk);
  // 2000 of 2048 bytes unconsumed: source and destination of the move overlap.
  ASSERT_EQ(input.Refill(2000), Result::kRead);
  // Keeping 2000 of 2048 bytes drops the first 48, so the buffer now starts at file byte 48 and
  // holds 4048 bytes.
  std::vector<uint8_t> expected = Pattern(48, 2000);
  const std::vector<uint8_t> next = Pattern(kChunk, kChunk);
  expected.insert(expected.end(), next.begin(), next.end());
  EXPECT_EQ(Contents(input), expected);
  EXPECT_FALSE(input.at_end());

  ASSERT_EQ(input.Refill(0), Result::kRead);
  // The first two refills took 4096 of the 5000 bytes, leaving 904 for this short one.
  EXPECT_EQ(Contents(input), Pattern(2 * kChunk, 5000 - 2 * kChunk));
  EXPECT_TRUE(input.at_end());
}

TEST(ZellinfoChunkedInput, FileOfExactlyOneChunkEndsWithItsLastBytes) {
  FilePtr file = PatternFile(kChunk);
  ChunkedInput input(file.get());
  ASSERT_EQ(input.Refill(0), Result::kRead);
  EXPECT_EQ(input.size(), kChunk);
  // The end must be reported together with the last full chunk, not by a further empty Refill.
  EXPECT_TRUE(input.at_end());
}

TEST(ZellinfoChunkedInput, EmptyFileIsTheEnd) {
  FilePtr file = PatternFile(0);
  ChunkedInput input(file.get());
  EXPECT_EQ(input.Refill(0), Result::kEndOfFile);
}

int g_reallocations_allowed = 0;
// Returns nullptr once the allowance is used up; as when realloc itself fails, block `p` stays
// allocated and unchanged.
void* LimitedRealloc(void* p, size_t size) {
  if (g_reallocations_allowed-- <= 0) return nullptr;
  return std::realloc(p, size);
}

TEST(ZellinfoChunkedInput, FailedGrowthKeepsTheOldBlock) {
  FilePtr file = PatternFile(5000);
  // The single allowance covers the first chunk; growing to hold 100 kept bytes plus another chunk
  // is then refused.
  g_reallocations_allowed = 1;
  ChunkedInput input(file.get(), &LimitedRealloc);
  ASSERT_EQ(input.Refill(0), Result::kRead);
  EXPECT_EQ(input.Refill(100), Result::kOutOfMemory);
  // The unconsumed tail is still there (and the block is freed with the input, which the leak
  // checker of the sanitizer build verifies).
  ASSERT_NE(input.data(), nullptr);
  EXPECT_EQ(Contents(input), Pattern(kChunk - 100, 100));
}

TEST(ZellinfoChunkedInput, DirectoryIsAReadErrorNotAnEndlessWait) {
  FilePtr dir(fopen("/", "rb"));
  if (!dir) GTEST_SKIP() << "this system cannot open a directory as a file";
  ChunkedInput input(dir.get());
  EXPECT_EQ(input.Refill(0), Result::kReadError);
  EXPECT_EQ(input.error_number(), EISDIR);
}

}  // namespace
}  // namespace zellinfo
