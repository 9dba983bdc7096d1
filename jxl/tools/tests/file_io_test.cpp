/*
 * Exercises the file helpers on real paths: files in a temporary folder, a directory, /dev/null,
 * /dev/full and the standard streams. The fixture makes the folder before a test and deletes it
 * afterwards; the tests write a generated byte pattern and check contents, sizes, return values or
 * the text captured from stderr. Linux answers writes to /dev/full with ENOSPC, so the tests can
 * tell an error raised by the write itself from one that shows up only when buffered bytes are
 * flushed.
 */
#include "jxl/tools/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace jpegxl::tools {
namespace {

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

class FileIo : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder, which
    // TearDown deletes whole.
    dir_ = fs::temp_directory_path() / ("jxl_tools_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// The i / 251 term stops the bytes from repeating every 256: byte 0 is 0, but byte 256 is (1792 +
// 1) mod 256 = 1. A block read from the wrong offset therefore compares unequal.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST_F(FileIo, WriteThenReadRoundTrip) {
  for (const size_t n : {size_t{0}, size_t{1}, size_t{16384}, size_t{100001}}) {
    const std::vector<uint8_t> bytes = Pattern(n);
    ASSERT_TRUE(WriteFile(Path("f.bin"), bytes));
    // Stale contents show that the read replaces the vector rather than appending; for n = 0 it
    // must come back empty.
    std::vector<uint8_t> back = {1, 2, 3};
    ASSERT_TRUE(ReadWholeFile(Path("f.bin"), &back));
    EXPECT_EQ(back, bytes) << n;
  }
}

TEST_F(FileIo, FileWrapperKnowsSizeOnlyForRegularFiles) {
  ASSERT_TRUE(WriteFile(Path("f.bin"), Pattern(123)));
  {
    FileWrapper f(Path("f.bin"), "rb");
    ASSERT_NE(f.get(), nullptr);
    EXPECT_EQ(f.size(), 123);
  }
  {
    FileWrapper d(dir_.string(), "rb");  // opening a directory for reading succeeds on Linux
    EXPECT_EQ(d.size(), -1);
  }
  {
    FileWrapper dev("/dev/null", "rb");
    ASSERT_NE(dev.get(), nullptr);
    EXPECT_EQ(dev.size(), -1);
  }
  {
    FileWrapper in("-", "rb");
    EXPECT_EQ(in.get(), stdin);
    EXPECT_EQ(in.size(), -1);
  }
  EXPECT_NE(stdin, nullptr);  // the borrowed stream stays open
  EXPECT_EQ(FileWrapper(Path("missing"), "rb").get(), nullptr);
}

TEST_F(FileIo, ReadFailures) {
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(ReadWholeFile(Path("missing"), &bytes));
  EXPECT_FALSE(ReadWholeFile(dir_.string(), &bytes));  // the read of a directory fails
  EXPECT_TRUE(bytes.empty());
}

TEST_F(FileIo, WriteToFullDeviceFails) {
  // Small writes fail only when the buffer is flushed; large ones in the write itself.
  for (const size_t n : {size_t{10}, size_t{1 << 20}}) {
    CaptureStderr();
    EXPECT_FALSE(WriteFile("/dev/full", Pattern(n))) << n;
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find(strerror(ENOSPC)), std::string::npos) << err;
    // rfind at position 0 is a prefix test. Both prefixes pass, because the stage that fails
    // depends on whether the bytes fit in the stdio buffer.
    EXPECT_TRUE(err.rfind("Could not write to file\nError: ", 0) == 0 ||
                err.rfind("Could not close file\nError: ", 0) == 0)
        << err;
  }
}

TEST_F(FileIo, WriteIntoMissingFolderNamesThePath) {
  const std::string path = Path("no/such/dir/out.bin");
  CaptureStderr();
  EXPECT_FALSE(WriteFile(path, Pattern(3)));
  EXPECT_EQ(GetCapturedStderr(),
            "Could not open " + path + " for writing\nError: " + strerror(ENOENT));
}

TEST_F(FileIo, EmptyWriteTruncates) {
  ASSERT_TRUE(WriteFile(Path("f.bin"), Pattern(50)));
  ASSERT_TRUE(WriteFile(Path("f.bin"), {}));
  EXPECT_EQ(fs::file_size(Path("f.bin")), 0u);
}

TEST_F(FileIo, ExplicitCloseReportsDeferredErrors) {
  FileWrapper f("/dev/full", "wb");
  ASSERT_NE(f.get(), nullptr);
  ASSERT_EQ(fwrite("abc", 1, 3, f), 3u);  // buffered, so it looks fine here
  EXPECT_FALSE(f.Close());
  EXPECT_FALSE(f.Close());  // nothing left to close
}

TEST_F(FileIo, UnclosedWrappersReportTheirFailureWhenDestroyed) {
  // A named file: its close is what failed.
  CaptureStderr();
  {
    FileWrapper f("/dev/full", "wb");
    ASSERT_NE(f.get(), nullptr);
    ASSERT_EQ(fwrite("abc", 1, 3, f), 3u);
  }
  EXPECT_EQ(GetCapturedStderr(), std::string("Could not close file\nError: ") + strerror(ENOSPC));

  // Standard output on a full device: it is only flushed, so what failed was the write.
  fflush(stdout);
  // The duplicate keeps the real standard output reachable while descriptor 1 points at the full
  // device.
  const int saved = dup(STDOUT_FILENO);
  ASSERT_GE(saved, 0);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ASSERT_EQ(dup2(full, STDOUT_FILENO), STDOUT_FILENO);
  close(full);
  CaptureStderr();
  {
    FileWrapper out("-", "wb");
    EXPECT_EQ(out.get(), stdout);
    fwrite("abc", 1, 3, out);
  }
  const std::string err = GetCapturedStderr();
  // The failed flush leaves the stream's error indicator set, and it would outlast the descriptor
  // swap.
  clearerr(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  // Compared only after descriptor 1 is restored, so that a failure report from the test framework
  // can still be printed.
  EXPECT_EQ(err, std::string("Could not write to file\nError: ") + strerror(ENOSPC));
}

}  // namespace
}  // namespace jpegxl::tools
