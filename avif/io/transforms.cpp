/*
 * Turns the irot and imir properties into an Exif orientation, patches that value into an Exif
 * payload, and applies crop, rotation and mirror to RGB pixels. avifApplyTransforms runs the pixel
 * steps in that fixed order, each working on the result of the one before. Cropping only makes a
 * view into the source buffer, rotation allocates a new buffer that replaces the source, and
 * mirroring swaps pixels in place. Because a view keeps the row stride of its parent, all pixel
 * addresses are computed from rowBytes and not from the width.
 */
#include "avif/io/transforms.h"

#include <cstdio>
#include <cstring>

#include "common/checked_size.h"

namespace {

bool HasFlag(const avifImage* image, avifTransformFlag flag) {
  return (image->transformFlags & flag) != 0;
}

// Widening to size_t before multiplying keeps large images from wrapping in 32 bits: row 70000
// with 70000 bytes per row is offset 4900000000.
uint8_t* PixelAt(const avifRGBImage* rgb, uint32_t x, uint32_t y, uint32_t pixelSize) {
  return rgb->pixels + static_cast<size_t>(y) * rgb->rowBytes + static_cast<size_t>(x) * pixelSize;
}

// A crop rectangle equal to the whole image crops nothing; treating it as no crop lets rotation
// and mirror still apply.
bool IsWholeImage(const avifCropRect& rect, const avifImage* image) {
  return rect.x == 0 && rect.y == 0 && rect.width == image->width && rect.height == image->height;
}

}  // namespace

// For example, angle 1 without a mirror picks row 1, column 0, which is 8; adding imir axis 1
// picks column 2, which is 7.
uint8_t avifImageGetExifOrientationFromIrotImir(const avifImage* image) {
  // Rows: irot angle 0..3; columns: no mirror, imir axis 0, imir axis 1.
  static constexpr uint8_t kOrientation[4][3] = {{1, 4, 2}, {8, 5, 7}, {3, 2, 4}, {6, 7, 5}};
  // The mask keeps the index inside the four table rows.
  const uint8_t angle = HasFlag(image, AVIF_TRANSFORM_IROT) ? (image->irot.angle & 3) : 0;
  uint8_t mirror = 0;
  if (HasFlag(image, AVIF_TRANSFORM_IMIR)) mirror = image->imir.axis == 0 ? 1 : 2;
  return kOrientation[angle][mirror];
}

avifResult avifSetExifOrientation(avifRWData* exif, uint8_t orientation) {
  size_t offset;
  const avifResult result = avifGetExifOrientationOffset(exif->data, exif->size, &offset);
  if (result != AVIF_RESULT_OK) return result;
  // An offset at or past the end means that no tag was found, so nothing may be written there.
  if (offset < exif->size) {
    exif->data[offset] = orientation;
    return AVIF_RESULT_OK;
  }
  // No orientation tag: orientation 1 is what a reader assumes anyway.
  return orientation == 1 ? AVIF_RESULT_OK : AVIF_RESULT_NOT_IMPLEMENTED;
}

avifResult avifRGBImageSetViewRect(avifRGBImage* dst, const avifRGBImage* src,
                                   const avifCropRect* rect) {
  if (rect->width == 0 || rect->height == 0 || !lumra::RangeFits(rect->x, rect->width, src->width) ||
      !lumra::RangeFits(rect->y, rect->height, src->height)) {
    return AVIF_RESULT_INVALID_ARGUMENT;
  }
  // Built in a local and copied last, so src is fully read before dst changes, even when both are
  // the same object.
  avifRGBImage view;
  memset(&view, 0, sizeof(view));
  view.width = rect->width;
  view.height = rect->height;
  view.depth = src->depth;
  view.format = src->format;
  view.alphaPremultiplied = src->alphaPremultiplied;
  view.isFloat = src->isFloat;
  view.pixels = PixelAt(src, rect->x, rect->y, avifRGBImagePixelSize(src));
  // The stride stays that of src, so stepping down one row in the view skips the pixels outside
  // the rectangle.
  view.rowBytes = src->rowBytes;
  *dst = view;
  return AVIF_RESULT_OK;
}

// dst must be a different object from src, because its fields are overwritten before src is read.
// On success the caller owns the pixels of dst.
avifResult avifRGBImageRotate(avifRGBImage* dst, const avifRGBImage* src, uint8_t irot) {
  if (irot > 3) return AVIF_RESULT_INVALID_ARGUMENT;
  *dst = *src;
  if (irot == 1 || irot == 3) {
    dst->width = src->height;
    dst->height = src->width;
  }
  // The copied pointer still refers to the pixels of src; it is dropped so that dst gets a buffer
  // and stride of its own.
  dst->pixels = nullptr;
  dst->rowBytes = 0;
  const avifResult result = avifRGBImageAllocatePixels(dst);
  if (result != AVIF_RESULT_OK) return result;

  const uint32_t pixelSize = avifRGBImagePixelSize(src);
  const uint32_t w = src->width;
  const uint32_t h = src->height;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* from = PixelAt(src, 0, y, pixelSize);
    for (uint32_t x = 0; x < w; ++x, from += pixelSize) {
      uint32_t toX = x, toY = y;
      // In a 3 x 2 image with irot 1, the top right pixel (2, 0) goes to (0, 0) and the top left
      // pixel (0, 0) goes to (0, 2) of the 2 x 3 result.
      switch (irot) {
        case 1: toX = y; toY = w - 1 - x; break;
        case 2: toX = w - 1 - x; toY = h - 1 - y; break;
        case 3: toX = h - 1 - y; toY = x; break;
        default: break;
      }
      memcpy(PixelAt(dst, toX, toY, pixelSize), from, pixelSize);
    }
  }
  return AVIF_RESULT_OK;
}

avifResult avifRGBImageMirror(avifRGBImage* rgb, uint8_t imir) {
  const uint32_t pixelSize = avifRGBImagePixelSize(rgb);
  const uint32_t w = rgb->width;
  const uint32_t h = rgb->height;
  if (imir == 0) {
    // Only the visible width is swapped, not rowBytes, so a cropped view leaves the pixels beside
    // it alone. With an odd height the middle row stays where it is.
    const size_t rowSize = static_cast<size_t>(w) * pixelSize;
    uint8_t* temp = static_cast<uint8_t*>(avifAlloc(rowSize));
    if (temp == nullptr) return AVIF_RESULT_OUT_OF_MEMORY;
    for (uint32_t y = 0; y < h / 2; ++y) {
      uint8_t* top = PixelAt(rgb, 0, y, pixelSize);
      uint8_t* bottom = PixelAt(rgb, 0, h - 1 - y, pixelSize);
      memcpy(temp, top, rowSize);
      memcpy(top, bottom, rowSize);
      memcpy(bottom, temp, rowSize);
    }
    avifFree(temp);
    return AVIF_RESULT_OK;
  }
  if (imir == 1) {
    // Eight bytes hold one pixel of four 16-bit channels; larger pixels are refused before any
    // copy.
    uint8_t temp[8];
    if (pixelSize > sizeof(temp)) return AVIF_RESULT_INVALID_ARGUMENT;
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w / 2; ++x) {
        uint8_t* left = PixelAt(rgb, x, y, pixelSize);
        uint8_t* right = PixelAt(rgb, w - 1 - x, y, pixelSize);
        memcpy(temp, left, pixelSize);
        memcpy(left, right, pixelSize);
        memcpy(right, temp, pixelSize);
      }
    }
    return AVIF_RESULT_OK;
  }
  return AVIF_RESULT_INVALID_ARGUMENT;
}

avifResult avifApplyTransforms(avifRGBImage* dstView, avifRGBImage* srcRGB,
                               const avifImage* image) {
  *dstView = *srcRGB;

  if (HasFlag(image, AVIF_TRANSFORM_CLAP)) {
    avifCropRect rect;
    avifDiagnostics diag;
    avifDiagnosticsClearError(&diag);
    if (!avifCropRectFromCleanApertureBox(&rect, &image->clap, image->width, image->height,
                                          &diag) ||
        (!IsWholeImage(rect, image) &&
         avifRGBImageSetViewRect(dstView, srcRGB, &rect) != AVIF_RESULT_OK)) {
      *dstView = *srcRGB;
      fprintf(stderr, "Invalid clean aperture box\n");
      return AVIF_RESULT_INVALID_ARGUMENT;
    }
  }

  if (HasFlag(image, AVIF_TRANSFORM_IROT) && image->irot.angle != 0) {
    avifRGBImage rotated;
    // A refused angle returns before writing to rotated, so it must already be zeroed for the free
    // on the failure path.
    memset(&rotated, 0, sizeof(rotated));
    const avifResult result = avifRGBImageRotate(&rotated, dstView, image->irot.angle);
    if (result != AVIF_RESULT_OK) {
      fprintf(stderr, "Failed to apply rotation\n");
      avifRGBImageFreePixels(&rotated);
      return result;
    }
    // dstView may point into srcRGB's pixels, so those are freed only after the rotation.
    avifRGBImageFreePixels(srcRGB);
    *srcRGB = rotated;
    *dstView = rotated;
  }

  // This also changes the pixels of srcRGB, since dstView shares its buffer whether or not a
  // rotation took place.
  if (HasFlag(image, AVIF_TRANSFORM_IMIR)) {
    const avifResult result = avifRGBImageMirror(dstView, image->imir.axis);
    if (result != AVIF_RESULT_OK) {
      fprintf(stderr, "Failed to apply mirror\n");
      return result;
    }
  }
  return AVIF_RESULT_OK;
}
