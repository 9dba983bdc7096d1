// Every reader is reached through the decoding dispatch.
#include <gtest/gtest.h>

#include "jxl/extras/codec.h"
#include "jxl/extras/dec/tests/gif_builder.h"
#include "jxl/extras/dec/tests/jpeg_builder.h"
#include "jxl/extras/dec/tests/png_builder.h"
#include "jxl/extras/dec/tests/test_support.h"

namespace jxl {
namespace extras {
namespace {

using test::Bytes;

TEST(ReaderDispatchTest, EachFormatReachesItsReader) {
  // The header declares a 3 x 1 RGB image with maximum 255, so the raster is 3 * 1 * 3 = 9 bytes;
  // a shorter one would be truncated input.
  const Bytes pnm = [] {
    Bytes b = test::ToBytes("P6 3 1 255\n");
    b.resize(b.size() + 9, 7);
    return b;
  }();
  // This format carries one 8-bit sample per pixel here, so three bytes complete the raster.
  const Bytes pgx = [] {
    Bytes b = test::ToBytes("PG ML + 8 3 1\n");
    b.resize(b.size() + 3, 7);
    return b;
  }();
  const Bytes png = test::PngBuilder(3, 1, 8, 0).Idat({1, 2, 3}, 3).Iend().bytes();
  const Bytes gif = test::MakeGif(3, 1, {{1, 2, 3}, {4, 5, 6}}, 0,
                                  {test::SolidGifImage(0, 0, 3, 1, 1, 1)});
  test::JpegRecipe jpeg_recipe;
  jpeg_recipe.width = 3;
  jpeg_recipe.height = 1;
  const Bytes jpeg = test::MakeJpeg(jpeg_recipe);
  const struct {
    const Bytes* file;
    Codec codec;
  } cases[] = {{&pnm, Codec::kPNM}, {&pgx, Codec::kPGX}, {&png, Codec::kPNG},
               {&gif, Codec::kGIF}, {&jpeg, Codec::kJPG}};
  for (const auto& c : cases) {
    PackedPixelFile ppf;
    // Starting from kUnknown means the comparison below passes only if DecodeBytes itself reports
    // the format.
    Codec codec = Codec::kUnknown;
    // The streamed number is the expected codec, which tells a failing row apart from the others
    // in this shared loop.
    ASSERT_TRUE(DecodeBytes(test::AsSpan(*c.file), ColorHints(), &ppf, nullptr, &codec))
        << static_cast<int>(c.codec);
    EXPECT_EQ(codec, c.codec);
    ASSERT_EQ(ppf.frames.size(), 1u);
    EXPECT_EQ(ppf.info.xsize, 3u);
  }
}

}  // namespace
}  // namespace extras
}  // namespace jxl
