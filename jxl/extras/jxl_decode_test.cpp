// JPEG XL decoding into a packed pixel file, checked against the samples the fixture writer fed in.
#include <gtest/gtest.h>

#include <cstring>

#include "jxl/extras/dec/jxl.h"
#include "jxl/extras/test_fixture.h"

namespace jxl {
namespace extras {
namespace {

class JxlDecodeTest : public test::FixtureTest {};

std::vector<uint8_t> Pixels(const PackedImage& image) {
  const uint8_t* p = static_cast<const uint8_t*>(image.pixels());
  std::vector<uint8_t> out;
  const size_t row = image.xsize * image.pixel_stride;
  for (size_t y = 0; y < image.ysize; ++y) out.insert(out.end(), p + y * image.stride, p + y * image.stride + row);
  return out;
}

JXLDecompressParams CodestreamDepth(std::vector<JxlPixelFormat> formats) {
  JXLDecompressParams params;
  params.accepted_formats = std::move(formats);
  params.output_bitdepth = {JXL_BIT_DEPTH_FROM_CODESTREAM, 0, 0};
  return params;
}

TEST_F(JxlDecodeTest, Smoke) {
  const std::vector<uint8_t> jxl = MakeJxl("a.jxl", "--size 5x3 --bits 12");
  PackedPixelFile ppf;
  JXLDecompressParams params = CodestreamDepth({{3, JXL_TYPE_UINT16, JXL_LITTLE_ENDIAN, 0}});
  ASSERT_TRUE(DecodeImageJXL(jxl.data(), jxl.size(), params, nullptr, &ppf));
  ASSERT_EQ(ppf.frames.size(), 1u);
  EXPECT_EQ(Pixels(ppf.frames[0].color), RawSamples("a.jxl", 0));
}

}  // namespace
}  // namespace extras
}  // namespace jxl
