// Exif orientation mapping and the clap / irot / imir transforms on RGB pixels.
#include <gtest/gtest.h>

#include <cstring>

#include "avif/io/transforms.h"
#include "avif/io/tests/test_support.h"

namespace avif_io_test {
namespace {

// An 8-bit RGB image whose pixel (x, y) has red = 10 * y + x.
struct Rgb {
  avifRGBImage rgb;
  Rgb(uint32_t w, uint32_t h, avifRGBFormat format = AVIF_RGB_FORMAT_RGB, uint32_t depth = 8) {
    // Zeroing gives the fields not set below a defined value and leaves the pixel pointer null
    // before allocation.
    memset(&rgb, 0, sizeof(rgb));
    rgb.width = w;
    rgb.height = h;
    rgb.depth = depth;
    rgb.format = format;
    EXPECT_EQ(avifRGBImageAllocatePixels(&rgb), AVIF_RESULT_OK);
    const uint32_t pixelSize = avifRGBImagePixelSize(&rgb);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        uint8_t* p = rgb.pixels + y * rgb.rowBytes + x * pixelSize;
        // The pattern runs over bytes, not channels, and wraps at 256. Pixel (2, 1) in 8-bit RGB
        // holds 12, 112, 212.
        for (uint32_t i = 0; i < pixelSize; ++i) p[i] = static_cast<uint8_t>(10 * y + x + i * 100);
      }
    }
  }
  ~Rgb() { avifRGBImageFreePixels(&rgb); }
};

// Reads the first byte of the pixel, which is the red value for 8-bit formats that store red
// first.
uint8_t Red(const avifRGBImage& rgb, uint32_t x, uint32_t y) {
  return rgb.pixels[y * rgb.rowBytes + x * avifRGBImagePixelSize(&rgb)];
}

// The red values row by row, as "r r r/r r r".
std::string Layout(const avifRGBImage& rgb) {
  std::string text;
  for (uint32_t y = 0; y < rgb.height; ++y) {
    if (y) text += "/";
    for (uint32_t x = 0; x < rgb.width; ++x) text += (x ? " " : "") + std::to_string(Red(rgb, x, y));
  }
  return text;
}

// A negative argument leaves the property out, which differs from angle 0, where it is present but
// turns nothing. No planes are allocated, as the pixels come from Rgb.
ImagePtr WithTransforms(uint32_t w, uint32_t h, int angle, int axis) {
  ImagePtr image(avifImageCreate(w, h, 8, AVIF_PIXEL_FORMAT_YUV444));
  if (angle >= 0) {
    image->transformFlags |= AVIF_TRANSFORM_IROT;
    image->irot.angle = static_cast<uint8_t>(angle);
  }
  if (axis >= 0) {
    image->transformFlags |= AVIF_TRANSFORM_IMIR;
    image->imir.axis = static_cast<uint8_t>(axis);
  }
  return image;
}

TEST(AvifIoTransforms, OrientationFromIrotImir) {
  // angle -1 / axis -1: property absent.
  struct Case {
    int angle, axis;
    uint8_t orientation;
    const char* layout;  // 3x2 source "0 1 2/10 11 12" after the transforms
  };
  // The rotation is anticlockwise and comes before the mirror. Angle 1 gives "2 12/1 11/0 10", and
  // axis 0 then swaps top and bottom to "0 10/1 11/2 12". Mirroring first would give "12 2/11 1/10
  // 0" instead, which is the row for angle 1 with axis 1.
  const Case cases[] = {
      {-1, -1, 1, "0 1 2/10 11 12"}, {0, -1, 1, "0 1 2/10 11 12"},  {-1, 0, 4, "10 11 12/0 1 2"},
      {-1, 1, 2, "2 1 0/12 11 10"},  {1, -1, 8, "2 12/1 11/0 10"},  {1, 0, 5, "0 10/1 11/2 12"},
      {1, 1, 7, "12 2/11 1/10 0"},   {2, -1, 3, "12 11 10/2 1 0"},  {2, 0, 2, "2 1 0/12 11 10"},
      {2, 1, 4, "10 11 12/0 1 2"},   {3, -1, 6, "10 0/11 1/12 2"},  {3, 0, 7, "12 2/11 1/10 0"},
      {3, 1, 5, "0 10/1 11/2 12"},
  };
  for (const Case& c : cases) {
    ImagePtr image = WithTransforms(3, 2, c.angle, c.axis);
    EXPECT_EQ(avifImageGetExifOrientationFromIrotImir(image.get()), c.orientation) << c.angle << "/" << c.axis;
    // Each case gets its own source, so pixels changed by one case cannot reach the next.
    Rgb source(3, 2);
    avifRGBImage view;
    ASSERT_EQ(avifApplyTransforms(&view, &source.rgb, image.get()), AVIF_RESULT_OK);
    EXPECT_EQ(Layout(view), c.layout) << c.angle << "/" << c.axis;
  }
}

TEST(AvifIoTransforms, CleanApertureIsAViewWithoutCopy) {
  ImagePtr image(avifImageCreate(100, 100, 8, AVIF_PIXEL_FORMAT_YUV444));
  image->transformFlags = AVIF_TRANSFORM_CLAP;
  // Four fractions: width, height, horizontal and vertical offset from the centre. An 80 x 80 box
  // centred in 100 x 100 starts at (100 - 80) / 2 = 10 on both axes.
  image->clap = {80, 1, 80, 1, 0, 1, 0, 1};
  Rgb source(100, 100);
  avifRGBImage view;
  ASSERT_EQ(avifApplyTransforms(&view, &source.rgb, image.get()), AVIF_RESULT_OK);
  EXPECT_EQ(view.width, 80u);
  EXPECT_EQ(view.height, 80u);
  // The view points into the source at row 10, pixel 10, with 3 bytes per pixel. It keeps the
  // source stride, so stepping down a row still crosses the full source width.
  EXPECT_EQ(view.pixels, source.rgb.pixels + 10 * source.rgb.rowBytes + 10 * 3);
  EXPECT_EQ(view.rowBytes, source.rgb.rowBytes);
}

TEST(AvifIoTransforms, InvalidCleanApertureAppliesNothing) {
  // Rotation and mirror are set as well, so the unchanged layout shows that neither ran before the
  // bad box was refused.
  ImagePtr image = WithTransforms(4, 4, 1, 1);
  image->transformFlags |= AVIF_TRANSFORM_CLAP;
  image->clap = {2, 0, 2, 1, 0, 1, 0, 1};  // zero denominator
  Rgb source(4, 4);
  const std::string before = Layout(source.rgb);
  avifRGBImage view;
  StartCapture();
  EXPECT_EQ(avifApplyTransforms(&view, &source.rgb, image.get()), AVIF_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(StopCapture().err, "Invalid clean aperture box\n");
  EXPECT_EQ(Layout(source.rgb), before);
}

TEST(AvifIoTransforms, WholeImageCleanApertureStillRotates) {
  ImagePtr image = WithTransforms(3, 2, 1, -1);
  image->transformFlags |= AVIF_TRANSFORM_CLAP;
  // The box equals the whole 3 x 2 image, so cropping changes nothing, but the rotation must still
  // give the layout of angle 1.
  image->clap = {3, 1, 2, 1, 0, 1, 0, 1};
  Rgb source(3, 2);
  avifRGBImage view;
  ASSERT_EQ(avifApplyTransforms(&view, &source.rgb, image.get()), AVIF_RESULT_OK);
  EXPECT_EQ(Layout(view), "2 12/1 11/0 10");
}

TEST(AvifIoTransforms, RotateAndMirrorEdgeCases) {
  Rgb source(3, 2);
  avifRGBImage rotated;
  memset(&rotated, 0, sizeof(rotated));
  // Angles run from 0 to 3 and axes from 0 to 1, so 4 and 2 are the first values outside.
  EXPECT_EQ(avifRGBImageRotate(&rotated, &source.rgb, 4), AVIF_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(avifRGBImageMirror(&source.rgb, 2), AVIF_RESULT_INVALID_ARGUMENT);

  // Pixel size 8: 16-bit RGBA.
  Rgb wide(3, 1, AVIF_RGB_FORMAT_RGBA, 16);
  // The mirror works in place, so the first pixel is copied beforehand. It must end up as the
  // third one, at bytes 16 to 23.
  const Bytes first(wide.rgb.pixels, wide.rgb.pixels + 8);
  ASSERT_EQ(avifRGBImageMirror(&wide.rgb, 1), AVIF_RESULT_OK);
  EXPECT_EQ(Bytes(wide.rgb.pixels + 16, wide.rgb.pixels + 24), first);
}

TEST(AvifIoTransforms, ViewRectMustLieInsideItsSource) {
  Rgb source(10, 8);
  avifRGBImage view;
  memset(&view, 0, sizeof(view));
  // The rectangle touches the right and bottom edges exactly: 2 + 8 = 10 and 3 + 5 = 8. Its corner
  // is source pixel (2, 3), hence red 32.
  const avifCropRect inside = {2, 3, 8, 5};
  ASSERT_EQ(avifRGBImageSetViewRect(&view, &source.rgb, &inside), AVIF_RESULT_OK);
  EXPECT_EQ(Red(view, 0, 0), 32);
  EXPECT_EQ(view.width, 8u);
  // One column too wide, a start below the last row, zero width, then two whose 32-bit sums wrap:
  // 0xFFFFFFFF + 2 becomes 1 and 4 + 0xFFFFFFFE becomes 2. A plain check of the sum would accept
  // those.
  const avifCropRect outside[] = {{3, 0, 8, 1}, {0, 8, 1, 1}, {0, 0, 0, 1}, {0xFFFFFFFF, 0, 2, 1}, {0, 4, 1, 0xFFFFFFFE}};
  for (const avifCropRect& rect : outside) {
    avifRGBImage untouched = view;
    EXPECT_EQ(avifRGBImageSetViewRect(&view, &source.rgb, &rect), AVIF_RESULT_INVALID_ARGUMENT)
        << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
    EXPECT_EQ(view.pixels, untouched.pixels);
  }
}

TEST(AvifIoTransforms, SetsExifOrientation) {
  avifRWData exif = {nullptr, 0};
  Bytes payload = MakeExif(6);
  // exif only borrows the vector's memory and must not be freed through libavif. The orientation
  // is changed in place, so the check reads payload.
  exif.data = payload.data();
  exif.size = payload.size();
  EXPECT_EQ(avifSetExifOrientation(&exif, 1), AVIF_RESULT_OK);
  EXPECT_EQ(ExifOrientation(payload.data(), payload.size()), 1);

  Bytes without = MakeExif(0);
  exif.data = without.data();
  exif.size = without.size();
  // Orientation 1 is what a missing tag already means, so there is nothing to write. Any other
  // value would need a new tag, which is reported as not implemented.
  EXPECT_EQ(avifSetExifOrientation(&exif, 1), AVIF_RESULT_OK);
  EXPECT_EQ(avifSetExifOrientation(&exif, 6), AVIF_RESULT_NOT_IMPLEMENTED);

  Bytes garbage = ToBytes("not exif at all");
  exif.data = garbage.data();
  exif.size = garbage.size();
  EXPECT_EQ(avifSetExifOrientation(&exif, 1), AVIF_RESULT_INVALID_EXIF_PAYLOAD);
}

}  // namespace
}  // namespace avif_io_test
