/*
 * Exercises size arithmetic, file output and the longjmp guards with real failures: /dev/full, a
 * lowered file-size limit, bytes that are no JPEG and a raised libpng error. The output tests work
 * on temporary files named after the process and remove those that a successful write leaves
 * behind. The size limit and signal handling are process-wide, so the test that changes them puts
 * them back.
 */
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/checked_size.h"
#include "common/output_file.h"
#include "common/setjmp_bridge.h"

namespace lumra {
namespace {

namespace fs = std::filesystem;

TEST(CheckedSize, RejectsWhatDoesNotFit) {
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  EXPECT_EQ(CheckedMul(3, 4), 12u);
  EXPECT_EQ(CheckedMul(1u << 20, 1u << 20, 4), size_t{1} << 42);
  EXPECT_FALSE(CheckedMul(kMax / 2 + 1, 2));
  // The first product, 2^63, still fits in 64 bits; only the factor 4 overflows, so the second
  // step is what refuses it.
  EXPECT_FALSE(CheckedMul(size_t{1} << 32, size_t{1} << 31, 4));
  EXPECT_FALSE(CheckedAdd(kMax, 1));
  EXPECT_TRUE(RangeFits(0, 10, 10));
  // An empty range may start at the very end of the buffer but not beyond it.
  EXPECT_TRUE(RangeFits(10, 0, 10));
  EXPECT_FALSE(RangeFits(11, 0, 10));
  EXPECT_FALSE(RangeFits(4, 7, 10));
  // A sum that would wrap around must not look like it fits.
  EXPECT_FALSE(RangeFits(8, std::numeric_limits<uint64_t>::max() - 4, 10));
}

std::string TempPath(const char* name) {
  return (fs::temp_directory_path() / (std::string("lumra-common-") + std::to_string(getpid()) + name))
      .string();
}

TEST(OutputFile, WritesAndReportsSuccess) {
  const std::string path = TempPath("-ok");
  ASSERT_TRUE(WriteWholeFile(path.c_str(), "abc", 3));
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "abc");
  fs::remove(path);
}

TEST(OutputFile, AFullDeviceIsAFailedWrite) {
  // The bytes fit the stdio buffer, so only the flush at close can see the full disk.
  EXPECT_FALSE(WriteWholeFile("/dev/full", "abc", 3));
  // A mebibyte exceeds the stdio buffer, so here the write itself fails before the close.
  std::vector<char> big(1 << 20, 'x');
  EXPECT_FALSE(WriteWholeFile("/dev/full", big.data(), big.size()));
}

TEST(OutputFile, AFailedFileIsRemovedNotLeftHalfWritten) {
  // A file-size limit makes the disk look full after 4 KiB.
  const std::string path = TempPath("-partial");
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which by default ends the process; when it is ignored,
  // the write fails with an error instead.
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Only the soft limit is lowered, so that it can be raised again without privileges.
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::vector<char> big(1 << 20, 'x');
  const bool written = WriteWholeFile(path.c_str(), big.data(), big.size());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_FALSE(fs::exists(path));
}

TEST(OutputFile, AnAbandonedFileIsDiscarded) {
  const std::string path = TempPath("-abandoned");
  {
    OutputFile out;
    ASSERT_TRUE(out.Open(path.c_str()));
    ASSERT_TRUE(out.Write("half", 4));
  }  // a failure path returned before Close
  EXPECT_FALSE(fs::exists(path));
  OutputFile device;
  ASSERT_TRUE(device.Open("/dev/null"));
  device.Discard();
  EXPECT_TRUE(fs::exists("/dev/null"));  // devices are never removed
}

TEST(OutputFile, ExclusiveCreationNeverReplaces) {
  const std::string path = TempPath("-excl");
  ASSERT_TRUE(WriteWholeFile(path.c_str(), "first", 5));
  EXPECT_FALSE(WriteWholeFile(path.c_str(), "second", 6, OutputFile::Mode::kExclusive));
  // Five bytes is the length of "first", so the refused write changed nothing.
  EXPECT_EQ(fs::file_size(path), 5u);
  fs::remove(path);
  EXPECT_TRUE(WriteWholeFile(path.c_str(), "second", 6, OutputFile::Mode::kExclusive));
  fs::remove(path);
  EXPECT_FALSE(WriteWholeFile("/nonexistent-dir/x", "a", 1));
}

TEST(OutputFile, AdoptedStreamIsFlushedNotClosed) {
  FILE* stream = tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    OutputFile out;
    out.Adopt(stream);
    EXPECT_TRUE(out.Write("xyz", 3));
    EXPECT_TRUE(out.Close());
  }
  EXPECT_EQ(ftell(stream), 3);  // still open and usable
  fclose(stream);
}

TEST(SetjmpBridge, JpegErrorBecomesFalse) {
  JpegErrorManager errors;
  // Keeps the message off standard error; it is still formatted into errors.message.
  errors.silent = true;
  jpeg_decompress_struct cinfo;
  // The handlers must be in place first because jpeg_create_decompress can itself report an error.
  InstallJpegErrorManager(reinterpret_cast<j_common_ptr>(&cinfo), &errors);
  jpeg_create_decompress(&cinfo);
  static const unsigned char kNotJpeg[] = {0x00, 0x01, 0x02, 0x03};
  const bool ok = JpegGuard(&errors, [&] {
    jpeg_mem_src(&cinfo, kNotJpeg, sizeof(kNotJpeg));
    jpeg_read_header(&cinfo, TRUE);
  });
  EXPECT_FALSE(ok);
  EXPECT_NE(std::string(errors.message), "");
  jpeg_destroy_decompress(&cinfo);
}

TEST(SetjmpBridge, PngErrorBecomesFalse) {
  // The error callback jumps at once, so libpng's default handler prints nothing.
  png_structp png = png_create_read_struct(
      PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
      nullptr);
  ASSERT_NE(png, nullptr);
  png_infop info = png_create_info_struct(png);
  const bool ok = PngGuard(png, [&] { png_error(png, "boom"); });
  EXPECT_FALSE(ok);
  // PngGuard sets the jump point anew on each call, so the same png works again after an error.
  EXPECT_TRUE(PngGuard(png, [] {}));
  png_destroy_read_struct(&png, &info, nullptr);
}

}  // namespace
}  // namespace lumra
