// Choosing the decoding pixel format among a writer's accepted formats.
#include "jxl/extras/select_format.h"

#include <gtest/gtest.h>
#include <jxl/encode.h>

namespace jxl {
namespace extras {
namespace {

JxlPixelFormat F(uint32_t channels, JxlDataType type) {
  return {channels, type, JXL_LITTLE_ENDIAN, 0};
}

// The library defaults are filled in first because info starts uninitialised; the three fields
// SelectFormat reads are then overridden.
JxlBasicInfo Info(uint32_t bits, uint32_t color_channels, uint32_t alpha_bits) {
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.bits_per_sample = bits;
  info.num_color_channels = color_channels;
  info.alpha_bits = alpha_bits;
  return info;
}

TEST(SelectFormatTest, Table) {
  struct Case {
    const char* label;
    JxlBasicInfo info;
    std::vector<JxlPixelFormat> accepted;
    bool ok;
    JxlPixelFormat expected;
  };
  const JxlDataType u8 = JXL_TYPE_UINT8, u16 = JXL_TYPE_UINT16, f32 = JXL_TYPE_FLOAT;
  const std::vector<JxlPixelFormat> rgb_all = {F(3, u8), F(3, u16), F(3, f32)};
  // For 10 bits, depth 8 is taken first as better than nothing, 16 replaces it because 8 is too
  // shallow, and 32 is passed over because 16 already suffices. Equal depths never replace each
  // other, so the earlier entry wins. Keeping alpha outranks a closer depth, which is why 8-bit
  // RGBA takes the 16-bit format. An invalid type fails the call only when its channel count is
  // the wanted one, since the count is compared first.
  const Case cases[] = {
      {"10 bits pick 16", Info(10, 3, 0), rgb_all, true, F(3, u16)},
      {"8 bits pick 8", Info(8, 3, 0), rgb_all, true, F(3, u8)},
      {"20 bits pick the deepest below", Info(20, 3, 0), {F(3, u8), F(3, u16)}, true, F(3, u16)},
      {"32 bits pick float", Info(32, 3, 0), rgb_all, true, F(3, f32)},
      {"list order breaks ties", Info(12, 3, 0),
       {F(3, JXL_TYPE_FLOAT16), F(3, u16)}, true, F(3, JXL_TYPE_FLOAT16)},
      {"grey alpha as RGBA", Info(8, 1, 8), {F(3, u8), F(4, u8)}, true, F(4, u8)},
      {"grey alpha, alpha dropped", Info(8, 1, 8), {F(3, u8)}, true, F(3, u8)},
      {"grey prefers grey", Info(8, 1, 0), {F(3, u8), F(1, u8)}, true, F(1, u8)},
      {"RGBA kept", Info(8, 3, 8), {F(3, u8), F(4, u16)}, true, F(4, u16)},
      {"RGB never narrowed to grey", Info(8, 3, 0), {F(1, u8)}, false, {}},
      {"bits 0 takes nothing", Info(0, 3, 0), rgb_all, false, {}},
      {"no format", Info(8, 3, 0), {}, false, {}},
      {"invalid type of the wanted count", Info(8, 3, 0),
       {F(3, static_cast<JxlDataType>(1)), F(3, u8)}, false, {}},
      {"invalid type of another count is skipped", Info(8, 3, 0),
       {F(1, static_cast<JxlDataType>(4)), F(3, u8)}, true, F(3, u8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Deliberately odd starting values: no accepted format has 99 channels, so finding 99
    // afterwards proves that a failed call wrote nothing.
    JxlPixelFormat format = {99, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, 7};
    const Status status = SelectFormat(c.accepted, c.info, &format);
    // Fatal, so the fields are not compared when the outcome itself is wrong.
    ASSERT_EQ(status.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(format.num_channels, c.expected.num_channels);
      EXPECT_EQ(format.data_type, c.expected.data_type);
    } else {
      EXPECT_EQ(format.num_channels, 99u);  // untouched
    }
  }
}

}  // namespace
}  // namespace extras
}  // namespace jxl
