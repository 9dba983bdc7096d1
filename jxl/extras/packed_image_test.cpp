// The packed pixel file model: strides, ownership, copies, shrinking and validation.
#include "jxl/extras/packed_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <numeric>

namespace jxl {
namespace extras {
namespace {

JxlPixelFormat Format(uint32_t channels, JxlDataType type, size_t align = 0,
                      JxlEndianness endianness = JXL_NATIVE_ENDIAN) {
  return {channels, type, endianness, align};
}

// Uses EXPECT_TRUE because the fatal ASSERT macros only compile in functions returning void;
// value_() is still reached after a failed creation.
PackedImage MustCreate(size_t xsize, size_t ysize, const JxlPixelFormat& format) {
  StatusOr<PackedImage> image = PackedImage::Create(xsize, ysize, format);
  EXPECT_TRUE(image.ok());
  return std::move(image).value_();
}

TEST(PackedImageTest, DataTypeTables) {
  // Indexed by the numeric data type. Values 1 and 4 are gaps between the supported types and 6
  // lies past the last one, so all three must give 0 bits and fail validation.
  const size_t bits[] = {32, 0, 8, 16, 0, 16, 0};
  const bool valid[] = {true, false, true, true, false, true, false};
  for (int type = 0; type <= 6; ++type) {
    SCOPED_TRACE(type);
    EXPECT_EQ(PackedImage::BitsPerChannel(static_cast<JxlDataType>(type)), bits[type]);
    EXPECT_EQ(PackedImage::ValidateDataType(static_cast<JxlDataType>(type)).ok(), valid[type]);
  }
}

TEST(PackedImageTest, CreateComputesStrideAndSizes) {
  struct Case {
    size_t xsize, ysize;
    JxlPixelFormat format;
    size_t stride, pixels_size, pixel_stride, bytes_per_channel;
  };
  // In the first row 3 pixels of 3 bytes make 9, which align 4 raises to 12, and two rows make 24.
  // Align 0 and 1 both leave 9. The FLOAT16 row needs 2 * 2 * 2 = 8 bytes, already a multiple of
  // its alignment, so no padding is added.
  const Case cases[] = {
      {3, 2, Format(3, JXL_TYPE_UINT8, 4), 12, 24, 3, 1},
      {3, 2, Format(3, JXL_TYPE_UINT8, 0), 9, 18, 3, 1},
      {3, 2, Format(3, JXL_TYPE_UINT8, 1), 9, 18, 3, 1},
      {5, 1, Format(4, JXL_TYPE_FLOAT, 0), 80, 80, 16, 4},
      {2, 3, Format(2, JXL_TYPE_FLOAT16, 8), 8, 24, 4, 2},
      // No samples: stride 0, yet a buffer of its own.
      {0, 2, Format(3, JXL_TYPE_UINT8), 0, 0, 3, 1},
      {3, 2, Format(0, JXL_TYPE_UINT8), 0, 0, 0, 1},
      {3, 2, Format(3, static_cast<JxlDataType>(1)), 0, 0, 0, 0},
      {3, 2, Format(3, static_cast<JxlDataType>(4)), 0, 0, 0, 0},
      {3, 2, Format(3, static_cast<JxlDataType>(6)), 0, 0, 0, 0},
      {3, 0, Format(3, JXL_TYPE_UINT8), 9, 0, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xsize << "x" << c.ysize << " ch" << c.format.num_channels
                                    << " type" << c.format.data_type << " align" << c.format.align);
    const PackedImage image = MustCreate(c.xsize, c.ysize, c.format);
    EXPECT_EQ(image.stride, c.stride);
    EXPECT_EQ(image.pixels_size, c.pixels_size);
    EXPECT_EQ(image.pixel_stride, c.pixel_stride);
    EXPECT_EQ(image.bytes_per_channel, c.bytes_per_channel);
    // Holds even where pixels_size is 0, because the allocation is never smaller than one byte.
    EXPECT_NE(image.pixels(), nullptr);
    EXPECT_EQ(image.format.align, c.format.align);
  }
}

// Native order counts as little endian here: the header's static_assert refuses to build on any
// other host, so only an explicit big-endian format sets the flag.
TEST(PackedImageTest, OnlyBigEndianSamplesAreSwapped) {
  EXPECT_TRUE(MustCreate(1, 1, Format(1, JXL_TYPE_UINT16, 0, JXL_BIG_ENDIAN)).swap_endianness);
  EXPECT_FALSE(MustCreate(1, 1, Format(1, JXL_TYPE_UINT16, 0, JXL_LITTLE_ENDIAN)).swap_endianness);
  EXPECT_FALSE(MustCreate(1, 1, Format(1, JXL_TYPE_UINT16, 0, JXL_NATIVE_ENDIAN)).swap_endianness);
}

TEST(PackedImageTest, SizesThatOverflowFail) {
  // With a 64-bit size_t this is 2^61 - 1, so 16 bytes per RGBA float pixel already overflow the
  // stride. In the last check the unaligned stride is 2^64 - 4, whose remainder by 16 is 12; the 4
  // bytes of padding would bring it to exactly 2^64, one more than fits.
  const size_t huge = std::numeric_limits<size_t>::max() / 8;
  EXPECT_FALSE(PackedImage::CalcStride(Format(4, JXL_TYPE_FLOAT), huge).ok());
  EXPECT_FALSE(PackedImage::Create(huge, 1, Format(4, JXL_TYPE_FLOAT)).ok());
  // Stride fits, rows times stride does not.
  EXPECT_FALSE(PackedImage::Create(1 << 20, huge, Format(1, JXL_TYPE_UINT8)).ok());
  // Alignment pushes the stride over the top.
  EXPECT_FALSE(PackedImage::CalcStride(Format(1, JXL_TYPE_UINT8, 16),
                                       std::numeric_limits<size_t>::max() - 3)
                   .ok());
}

TEST(PackedImageTest, ShrinkKeepsTheBufferAndCopyIsCompact) {
  PackedImage image = MustCreate(4, 4, Format(3, JXL_TYPE_UINT8));
  uint8_t* p = static_cast<uint8_t*>(image.pixels());
  // Each byte holds its own offset (0 to 47), so the values found in the copy show where they were
  // read from.
  std::iota(p, p + image.pixels_size, 0);
  // One dimension that grows is enough for a refusal, even though the other would shrink.
  EXPECT_FALSE(image.ShrinkTo(5, 2));
  ASSERT_TRUE(image.ShrinkTo(2, 2));
  // Rows must still be found at their old distance of 12 bytes, although a visible row now has
  // only 6.
  EXPECT_EQ(image.stride, 12u);
  EXPECT_EQ(image.pixels_size, 48u);

  StatusOr<PackedImage> copied = image.Copy();
  ASSERT_TRUE(copied.ok());
  const PackedImage& copy = copied.value_();
  EXPECT_EQ(copy.stride, 6u);
  EXPECT_EQ(copy.pixels_size, 12u);
  const uint8_t* c = static_cast<const uint8_t*>(copy.pixels());
  // The first visible row is bytes 0 to 5. The second starts at the old stride, 12, so bytes 6 to
  // 11, which lie right of the narrowed area, must not appear.
  const std::vector<uint8_t> expected = {0, 1, 2, 3, 4, 5, 12, 13, 14, 15, 16, 17};
  EXPECT_EQ(std::vector<uint8_t>(c, c + 12), expected);
  EXPECT_NE(copy.pixels(), image.pixels());
}

// Colour and extra channel use different sample types, which shows that each image is copied by
// its own format and not by the frame's.
TEST(PackedFrameTest, CopyIsDeep) {
  StatusOr<PackedFrame> created = PackedFrame::Create(2, 1, Format(1, JXL_TYPE_UINT8));
  ASSERT_TRUE(created.ok());
  PackedFrame frame = std::move(created).value_();
  frame.name = "layer";
  frame.frame_info.duration = 7;
  // Two one-byte samples fill this buffer and two 16-bit samples fill the 4 bytes of the extra
  // channel; the checks on indexes 1 and 3 therefore read the last byte of each copy.
  std::memset(frame.color.pixels(), 9, 2);
  frame.extra_channels.push_back(MustCreate(2, 1, Format(1, JXL_TYPE_UINT16)));
  std::memset(frame.extra_channels[0].pixels(), 4, 4);

  StatusOr<PackedFrame> copied = frame.Copy();
  ASSERT_TRUE(copied.ok());
  const PackedFrame& copy = copied.value_();
  EXPECT_EQ(copy.name, "layer");
  EXPECT_EQ(copy.frame_info.duration, 7u);
  ASSERT_EQ(copy.extra_channels.size(), 1u);
  EXPECT_NE(copy.color.pixels(), frame.color.pixels());
  EXPECT_EQ(static_cast<const uint8_t*>(copy.color.pixels())[1], 9);
  EXPECT_EQ(static_cast<const uint8_t*>(copy.extra_channels[0].pixels())[3], 4);
}

TEST(PackedFrameTest, ShrinkChecksEveryImage) {
  StatusOr<PackedFrame> created = PackedFrame::Create(4, 4, Format(3, JXL_TYPE_UINT8));
  ASSERT_TRUE(created.ok());
  PackedFrame frame = std::move(created).value_();
  // The colour image is compared before anything is written, so its size must survive this
  // refusal.
  EXPECT_FALSE(frame.ShrinkTo(5, 4));
  EXPECT_EQ(frame.color.xsize, 4u);

  frame.extra_channels.push_back(MustCreate(4, 4, Format(1, JXL_TYPE_UINT8)));
  frame.extra_channels.push_back(MustCreate(2, 2, Format(1, JXL_TYPE_UINT8)));
  EXPECT_FALSE(frame.ShrinkTo(3, 3));  // the second extra channel is too small
  // 2x1 fits in the 2x2 channel, the smallest image of the frame, so all three images accept it.
  ASSERT_TRUE(frame.ShrinkTo(2, 1));
  EXPECT_EQ(frame.frame_info.layer_info.xsize, 2u);
  EXPECT_EQ(frame.frame_info.layer_info.ysize, 1u);
  EXPECT_EQ(frame.extra_channels[1].ysize, 1u);
}

TEST(PackedPixelFileTest, DefaultsAndValidation) {
  PackedPixelFile ppf;
  EXPECT_EQ(ppf.info.bits_per_sample, 8u);  // the library's default basic information
  EXPECT_EQ(ppf.info.num_color_channels, 3u);
  EXPECT_EQ(ppf.input_bitdepth.type, JXL_BIT_DEPTH_FROM_PIXEL_FORMAT);
  EXPECT_EQ(ppf.preview_frame, nullptr);
  // Without frames there is nothing to compare, so validation succeeds.
  EXPECT_TRUE(ppf.Validate());

  // One declared extra channel: the frame added below is valid with one extra image and invalid
  // with two. Only the counts matter, not the contents of the entry.
  ppf.extra_channels_info.push_back({});
  StatusOr<PackedFrame> created = PackedFrame::Create(1, 1, Format(3, JXL_TYPE_UINT8));
  ASSERT_TRUE(created.ok());
  ppf.frames.push_back(std::move(created).value_());
  ppf.frames[0].extra_channels.push_back(MustCreate(1, 1, Format(1, JXL_TYPE_UINT8)));
  EXPECT_TRUE(ppf.Validate());
  ppf.frames[0].extra_channels.push_back(MustCreate(1, 1, Format(1, JXL_TYPE_UINT8)));
  EXPECT_FALSE(ppf.Validate());
}

// With no frame to refuse the size, the basic information is simply overwritten; it is not
// compared with the previous size.
TEST(PackedPixelFileTest, ShrinkWithoutFramesSetsTheSize) {
  PackedPixelFile ppf;
  ASSERT_TRUE(ppf.ShrinkTo(5, 6));
  EXPECT_EQ(ppf.info.xsize, 5u);
  EXPECT_EQ(ppf.info.ysize, 6u);
}

TEST(ChunkedPackedFrameTest, AsksTheSourceForItsFormatOnce) {
  // Stands in for a streaming source. GetFormat is static so that it fits a C function pointer,
  // and it gets its object back through the opaque pointer.
  struct Source {
    int format_calls = 0;
    static void GetFormat(void* opaque, JxlPixelFormat* format) {
      ++static_cast<Source*>(opaque)->format_calls;
      *format = {3, JXL_TYPE_UINT16, JXL_BIG_ENDIAN, 0};
    }
  } source;
  // The lambda captures this counter and source by reference, so both are declared before the
  // frame that keeps the lambda.
  int sources_made = 0;
  ChunkedPackedFrame frame(10, 20, [&]() {
    ++sources_made;
    JxlChunkedFrameInputSource s = {};
    s.opaque = &source;
    s.get_color_channels_pixel_format = &Source::GetFormat;
    return s;
  });
  // Both counters are read straight after construction, so the single call to each comes from the
  // constructor itself.
  EXPECT_EQ(sources_made, 1);
  EXPECT_EQ(source.format_calls, 1);
  EXPECT_EQ(frame.format.data_type, JXL_TYPE_UINT16);
  EXPECT_EQ(frame.xsize, 10u);
  EXPECT_EQ(frame.ysize, 20u);
  EXPECT_TRUE(frame.name.empty());
}

}  // namespace
}  // namespace extras
}  // namespace jxl
