/*
 * Exercises the file-mapping, stream-status, clock and system-information functions against real
 * files, pipes and a FIFO. The fixture gives each file test its own folder and removes it
 * afterwards; descriptor counts taken before and after show that refused opens leave nothing open.
 * The FIFO test also runs opens that may block on other threads, where the order of opening
 * decides who waits.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/file_status.h"
#include "platform/mapped_file.h"
#include "platform/system_info.h"
#include "tests/support/scratch_dir.h"

namespace lumra::platform {
namespace {

namespace fs = std::filesystem;

using lumra::testing::OpenDescriptorCount;
using ScratchDir = lumra::testing::ScratchDirTest;

TEST_F(ScratchDir, MapsAWholeFileReadOnly) {
  const std::string path = Write("data.bin", "hello mapping");
  const FileHandle file = OpenFileForSequentialRead(path.c_str());
  ASSERT_NE(file, kInvalidFileHandle);
  uint64_t size = 0;
  ASSERT_TRUE(QueryFileSize(file, &size));
  EXPECT_EQ(size, 13u);
  const uint8_t* view = MapReadOnlyView(file, size);
  ASSERT_NE(view, nullptr);
  // The mapped bytes carry no terminator of their own, so the string takes its length from the
  // queried size.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view), size), "hello mapping");
  UnmapView(view, size);
  CloseFile(file);
}

TEST_F(ScratchDir, RefusesWhatCannotBeMapped) {
  const int before = OpenDescriptorCount();
  EXPECT_EQ(OpenFileForSequentialRead((dir_ + "/missing").c_str()), kInvalidFileHandle);
  EXPECT_EQ(OpenFileForSequentialRead(dir_.c_str()), kInvalidFileHandle);  // a directory
  EXPECT_EQ(OpenDescriptorCount(), before);

  const std::string empty = Write("empty", "");
  // An empty regular file opens successfully; it is the mapping of zero bytes that is refused, and
  // the handle still has to be closed.
  const FileHandle file = OpenFileForSequentialRead(empty.c_str());
  ASSERT_NE(file, kInvalidFileHandle);
  EXPECT_EQ(MapReadOnlyView(file, 0), nullptr);
  CloseFile(file);
  EXPECT_EQ(OpenDescriptorCount(), before);
}

// A FIFO is refused without being opened: no waiting for a writer, and a writer already waiting
// stays waiting for the reader that comes next, instead of being released and losing its bytes.
TEST_F(ScratchDir, LeavesAFifoToItsRealReader) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Running the call on a second thread lets this one time out if the open blocks.
  auto opened = std::async(std::launch::async,
                           [&] { return OpenFileForSequentialRead(fifo.c_str()); });
  if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Release the blocked open by connecting a writer, so the test fails instead of hanging.
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ADD_FAILURE() << "opening a FIFO waited for a writer";
    // The connected writer lets the blocked open return; whatever handle it yields is closed, and
    // an invalid one is ignored.
    CloseFile(opened.get());
    if (writer >= 0) close(writer);
    return;
  }
  EXPECT_EQ(opened.get(), kInvalidFileHandle);

  auto writer = std::async(std::launch::async, [&] { return open(fifo.c_str(), O_WRONLY); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the writer start waiting
  EXPECT_EQ(OpenFileForSequentialRead(fifo.c_str()), kInvalidFileHandle);
  // The writer's open blocks until a reader opens the FIFO, so a timeout here means the refused
  // call did not connect to it.
  EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "the writer was released";
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // the real reader, at last
  ASSERT_GE(reader, 0);
  // The result can be collected now that a reader is open; before that, get() would block along
  // with the writer.
  const int writer_fd = writer.get();
  EXPECT_GE(writer_fd, 0);
  if (writer_fd >= 0) close(writer_fd);
  close(reader);
}

TEST_F(ScratchDir, TellsRegularFilesFromPipes) {
  const std::string path = Write("seven", "1234567");
  FILE* file = fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  FileStatus status;
  ASSERT_TRUE(StatusOfOpenFile(file, &status));
  EXPECT_TRUE(status.is_regular);
  EXPECT_EQ(status.size, 7u);
  fclose(file);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE* pipe_end = fdopen(fds[0], "rb");
  // The struct still says regular from the file above, so this also shows that the call overwrites
  // old values.
  ASSERT_TRUE(StatusOfOpenFile(pipe_end, &status));
  EXPECT_FALSE(status.is_regular);
  // Closing the stream also closes fds[0], which fdopen took over; fds[1] is still a bare
  // descriptor and needs its own close.
  fclose(pipe_end);
  close(fds[1]);
  EXPECT_TRUE(SetBinaryMode(stdout));
  EXPECT_FALSE(StatusOfOpenFile(nullptr, &status));
}

TEST_F(ScratchDir, OnlyPlainWritableFilesCanBePatchedBySeeking) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE* writer = fdopen(fds[1], "wb");
  EXPECT_FALSE(StreamIsSeekable(writer));
  fclose(writer);
  close(fds[0]);

  const std::string path = Write("out", "");
  // The same regular file is opened twice, so append mode alone accounts for the first result
  // being false.
  FILE* append = fopen(path.c_str(), "ab");
  EXPECT_FALSE(StreamIsSeekable(append));
  fclose(append);
  FILE* regular = fopen(path.c_str(), "wb");
  EXPECT_TRUE(StreamIsSeekable(regular));
  fclose(regular);
  EXPECT_FALSE(StreamIsSeekable(nullptr));
}

TEST(Clock, IsMonotonicWithNanosecondTicks) {
  EXPECT_EQ(PerformanceFrequency(), 1000000000u);
  const uint64_t a = PerformanceCounter();
  const uint64_t b = PerformanceCounter();
  // Equal readings are allowed, since two calls can fall within one step of the clock.
  EXPECT_LE(a, b);
  EXPECT_GT(MonotonicSeconds(), 0.0);
}

TEST(SystemInfo, KnowsTheExecutableAndProcessors) {
  const std::string self = ExecutablePath();
  // This holds only while the test binary is named platform_test.
  EXPECT_EQ(fs::path(self).filename(), "platform_test");
  EXPECT_TRUE(fs::path(self).is_absolute());
  EXPECT_EQ(ProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

}  // namespace
}  // namespace lumra::platform
