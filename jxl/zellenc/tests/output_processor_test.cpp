/*
 * Exercises JxlOutputProcessor in two ways: directly, by borrowing pieces with GetBuffer and
 * returning them with ReleaseBuffer, and through the encoder, by way of the callbacks from
 * GetOutputProcessor. The encoder tests compress a noise image into memory first and then into a
 * file, and compare the two byte for byte. The order is SetOutputPath, GetOutputProcessor,
 * BeginRepetition ahead of each encode, and Close before the file is read back. Failure paths
 * write to /dev/full, a device that refuses data for lack of space.
 */
#include "jxl/zellenc/output_processor.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "jxl/extras/packed_image.h"
#include "jxl/zellenc/encode_jxl.h"

namespace jpegxl::tools {
namespace {

namespace fs = std::filesystem;
using jxl::extras::JXLCompressParams;
using jxl::extras::PackedFrame;
using jxl::extras::PackedPixelFile;

class OutputProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart. Tests within one process reuse the same
    // name, which works because TearDown removes the directory after each test.
    dir_ = fs::temp_directory_path() / ("zellenc-op-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // A file that cannot be opened gives an empty vector, so a missing output shows up as a failed
  // comparison in the caller.
  static std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

// Large enough that the encoder hands out several pieces and seeks back.
PackedPixelFile Noise(uint32_t size) {
  PackedPixelFile ppf;
  ppf.info.xsize = size;
  ppf.info.ysize = size;
  ppf.info.bits_per_sample = 8;
  ppf.info.num_color_channels = 3;
  JxlColorEncodingSetToSRGB(&ppf.color_encoding, JXL_FALSE);
  auto frame = PackedFrame::Create(size, size, {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0});
  EXPECT_TRUE(frame.ok());
  PackedFrame packed = std::move(frame).value_();
  // The fixed seed gives the same pixels on every call. Only the top byte of the state is used,
  // because the low bits of such a generator repeat after short periods and would compress too
  // well.
  uint32_t state = 12345;
  uint8_t* p = static_cast<uint8_t*>(packed.color.pixels());
  for (size_t i = 0; i < packed.color.pixels_size; ++i) {
    state = state * 1103515245 + 12345;
    p[i] = static_cast<uint8_t>(state >> 24);
  }
  ppf.frames.push_back(std::move(packed));
  return ppf;
}

TEST_F(OutputProcessorTest, PiecesAreAtMost64KiB) {
  JxlOutputProcessor processor;
  // The request for 1048576 bytes is cut to 65536; the later request for 10 is granted as it
  // stands. GetBuffer reports the granted length through the same variable.
  size_t size = 1 << 20;
  void* piece = processor.GetBuffer(&size);
  EXPECT_NE(piece, nullptr);
  EXPECT_EQ(size, 65536u);
  processor.ReleaseBuffer(0);
  size = 10;
  EXPECT_NE(processor.GetBuffer(&size), nullptr);
  EXPECT_EQ(size, 10u);
  processor.ReleaseBuffer(10);  // no file: discarded
  size = 0;
  EXPECT_NE(processor.GetBuffer(&size), nullptr);  // a zero request is not the stop signal
  processor.ReleaseBuffer(0);
  EXPECT_FALSE(processor.failed());
}

TEST_F(OutputProcessorTest, StreamedFileEqualsTheInMemoryEncodeAcrossRepetitions) {
  const PackedPixelFile ppf = Noise(400);
  JXLCompressParams params;
  params.distance = 0;
  params.options.emplace_back(JXL_ENC_FRAME_SETTING_EFFORT, int64_t{1}, 0);
  std::vector<uint8_t> in_memory;
  ASSERT_TRUE(jxl::extras::EncodeImageJXL(params, ppf, nullptr, &in_memory));
  // Guards the test itself: an output of 65536 bytes or less could fit in one piece and would not
  // show that pieces are joined correctly.
  ASSERT_GT(in_memory.size(), 65536u);

  JxlOutputProcessor processor;
  ASSERT_TRUE(processor.SetOutputPath(Path("out.jxl")));
  ASSERT_TRUE(processor.seekable());
  params.output_processor = processor.GetOutputProcessor(/*offer_seek=*/true);
  for (int rep = 0; rep < 3; ++rep) {
    ASSERT_TRUE(processor.BeginRepetition(true));
    ASSERT_TRUE(jxl::extras::EncodeImageJXL(params, ppf, nullptr, nullptr));
    // The position must be the size of one encode after each round. If a repetition continued
    // where the last one ended, the second round would already report twice that size.
    EXPECT_EQ(processor.finalized_position(), in_memory.size());
  }
  ASSERT_TRUE(processor.Close());
  EXPECT_EQ(Read(Path("out.jxl")), in_memory);
}

TEST_F(OutputProcessorTest, WithoutSeekTheEncoderStillWritesTheSameFile) {
  const PackedPixelFile ppf = Noise(300);
  JXLCompressParams params;
  params.distance = 0;
  std::vector<uint8_t> in_memory;
  ASSERT_TRUE(jxl::extras::EncodeImageJXL(params, ppf, nullptr, &in_memory));
  JxlOutputProcessor processor;
  ASSERT_TRUE(processor.SetOutputPath(Path("noseek.jxl")));
  // The file itself can seek, but the null seek callback tells the encoder that it must produce
  // its bytes strictly in order.
  params.output_processor = processor.GetOutputProcessor(/*offer_seek=*/false);
  EXPECT_EQ(params.output_processor.seek, nullptr);
  ASSERT_TRUE(processor.BeginRepetition(true));
  ASSERT_TRUE(jxl::extras::EncodeImageJXL(params, ppf, nullptr, nullptr));
  ASSERT_TRUE(processor.Close());
  EXPECT_EQ(Read(Path("noseek.jxl")), in_memory);
}

TEST_F(OutputProcessorTest, WriteErrorStopsTheEncoderAndFailsTheClose) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const PackedPixelFile ppf = Noise(400);
  JXLCompressParams params;
  params.distance = 0;
  JxlOutputProcessor processor;
  ASSERT_TRUE(processor.SetOutputPath("/dev/full"));
  params.output_processor = processor.GetOutputProcessor(processor.seekable());
  processor.BeginRepetition(true);
  // Keeps the expected error messages out of the test log; the captured text is dropped.
  testing::internal::CaptureStderr();
  jxl::extras::EncodeImageJXL(params, ppf, nullptr, nullptr);
  testing::internal::GetCapturedStderr();
  // Buffered writes may fail only at the flush; either way the run must not look good.
  EXPECT_FALSE(processor.Close());
}

TEST_F(OutputProcessorTest, AfterAFailureNoMorePiecesAreLent) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  JxlOutputProcessor processor;
  ASSERT_TRUE(processor.SetOutputPath("/dev/full"));
  processor.BeginRepetition(true);
  // Enough bytes that stdio must hand them to the device.
  for (int i = 0; i < 64 && !processor.failed(); ++i) {
    // The size is set afresh in each round because GetBuffer overwrites it. The loop ends at the
    // first reported failure, or after 64 pieces, which is 4 MiB.
    size_t size = 65536;
    ASSERT_NE(processor.GetBuffer(&size), nullptr);
    processor.ReleaseBuffer(size);
  }
  ASSERT_TRUE(processor.failed());
  size_t size = 4096;
  // A null piece together with size 0 is what tells the encoder to stop, unlike the zero request
  // in the first test, which still gets a pointer.
  EXPECT_EQ(processor.GetBuffer(&size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(processor.Close());
}

}  // namespace
}  // namespace jpegxl::tools
