/*
 * Writes one image as a single-frame Y4M file: a text header, then the raw rows of each plane.
 * y4mWrite first settles whether alpha can be kept, warns about crop and orientation data it does
 * not apply, and rejects unsupported depths and layouts; only then does it open the output, so a
 * refused image leaves the path untouched. The alpha decision that picks the header's color token
 * also decides whether the alpha plane is written, which keeps header and data in step. Samples
 * deeper than 8 bits go out as two bytes, low byte first, whatever the host.
 */
#include <bit>
#include <cstdio>
#include <vector>

#include "avif/io/transforms.h"
#include "avif/io/y4m.h"
#include "common/output_file.h"

namespace {

// The C token and its XYSCSS companion for a depth and layout; null when unsupported.
const char* ColorSpaceTokens(uint32_t depth, avifPixelFormat format, bool withAlpha) {
  switch (depth) {
    case 8:
      switch (format) {
        case AVIF_PIXEL_FORMAT_YUV420: return "C420jpeg XYSCSS=420JPEG";
        case AVIF_PIXEL_FORMAT_YUV422: return "C422 XYSCSS=422";
        case AVIF_PIXEL_FORMAT_YUV444:
          // The one layout with an alpha token. y4mWrite clears its alpha flag for every other
          // depth and layout, so the remaining cases need not look at withAlpha.
          return withAlpha ? "C444alpha XYSCSS=444" : "C444 XYSCSS=444";
        case AVIF_PIXEL_FORMAT_YUV400: return "Cmono XYSCSS=400";
        default: return nullptr;
      }
    case 10:
      switch (format) {
        case AVIF_PIXEL_FORMAT_YUV444: return "C444p10 XYSCSS=444P10";
        case AVIF_PIXEL_FORMAT_YUV422: return "C422p10 XYSCSS=422P10";
        case AVIF_PIXEL_FORMAT_YUV420: return "C420p10 XYSCSS=420P10";
        case AVIF_PIXEL_FORMAT_YUV400: return "Cmono10 XYSCSS=400";
        default: return nullptr;
      }
    case 12:
      switch (format) {
        case AVIF_PIXEL_FORMAT_YUV444: return "C444p12 XYSCSS=444P12";
        case AVIF_PIXEL_FORMAT_YUV422: return "C422p12 XYSCSS=422P12";
        case AVIF_PIXEL_FORMAT_YUV420: return "C420p12 XYSCSS=420P12";
        case AVIF_PIXEL_FORMAT_YUV400: return "Cmono12 XYSCSS=400";
        default: return nullptr;
      }
    default: return nullptr;
  }
}

void WarnAboutIgnoredTransforms(const avifImage* image) {
  if (image->transformFlags & AVIF_TRANSFORM_CLAP) {
    avifCropRect rect;
    avifDiagnostics diag;
    avifDiagnosticsClearError(&diag);
    // A box that cannot be converted to a rectangle gives no warning here, nor does one that
    // covers the whole image. For a 100x80 image, {0,0,100,80} stays silent while {10,0,90,80} is
    // reported.
    if (avifCropRectFromCleanApertureBox(&rect, &image->clap, image->width, image->height,
                                         &diag) &&
        (rect.x != 0 || rect.y != 0 || rect.width != image->width ||
         rect.height != image->height)) {
      fprintf(stderr,
              "Warning: Clean Aperture values were ignored, the output image was NOT cropped to "
              "rectangle {%u,%u,%u,%u}\n",
              rect.x, rect.y, rect.width, rect.height);
    }
  }
  const uint8_t orientation = avifImageGetExifOrientationFromIrotImir(image);
  // Orientation 1 is the Exif value for an upright, unmirrored image, so there is nothing to
  // report.
  if (orientation != 1) {
    fprintf(stderr,
            "Warning: Orientation %u was ignored, the output image was NOT rotated or mirrored\n",
            orientation);
  }
}

}  // namespace

bool y4mWrite(const char* filename, const avifImage* image) {
  bool writeAlpha = image->alphaPlane != nullptr && image->alphaRowBytes > 0;
  // Alpha that cannot be stored is dropped, not treated as an error: a 10-bit 4:4:4 image with
  // alpha is still written, as C444p10 with three planes.
  if (writeAlpha && (image->depth != 8 || image->yuvFormat != AVIF_PIXEL_FORMAT_YUV444)) {
    fprintf(stderr,
            "WARNING: writing alpha is currently only supported in 8bpc YUV444, ignoring alpha "
            "channel: %s\n",
            filename);
    writeAlpha = false;
  }
  WarnAboutIgnoredTransforms(image);

  if (image->depth != 8 && image->depth != 10 && image->depth != 12) {
    fprintf(stderr, "ERROR: y4mWrite unsupported depth: %d\n", static_cast<int>(image->depth));
    return false;
  }
  const char* colorSpace = ColorSpaceTokens(image->depth, image->yuvFormat, writeAlpha);
  if (colorSpace == nullptr) {
    fprintf(stderr, "ERROR: unsupported format\n");
    return false;
  }

  lumra::OutputFile out;
  if (!out.Open(filename)) {
    fprintf(stderr, "Cannot open file for write: %s\n", filename);
    return false;
  }
  const char* rangeToken =
      image->yuvRange == AVIF_RANGE_FULL ? "XCOLORRANGE=FULL" : "XCOLORRANGE=LIMITED";
  char header[256];
  // The first newline ends the stream header and the FRAME line opens the only frame. These
  // arguments give at most 100 characters, so the buffer never truncates and headerLength is
  // exactly the number of bytes to write.
  const int headerLength = snprintf(header, sizeof(header),
                                    "YUV4MPEG2 W%d H%d F25:1 Ip A0:0 %s %s\nFRAME\n",
                                    static_cast<int>(image->width),
                                    static_cast<int>(image->height), colorSpace, rangeToken);
  if (!out.Write(header, static_cast<size_t>(headerLength))) {
    fprintf(stderr, "Cannot write to file: %s\n", filename);
    return false;
  }

  const size_t bytesPerSample = image->depth > 8 ? 2 : 1;
  const int planeCount = image->yuvFormat == AVIF_PIXEL_FORMAT_YUV400 ? 1 : 3;
  std::vector<uint8_t> swapped;  // big-endian hosts only
  for (int plane = 0; plane < AVIF_PLANE_COUNT_YUV + 1; ++plane) {
    // Monochrome skips planes 1 and 2 but must still reach the alpha test below. Alpha, when
    // written, follows the color planes.
    if (plane >= planeCount && plane != AVIF_CHAN_A) continue;
    if (plane == AVIF_CHAN_A && !writeAlpha) continue;
    const uint32_t width = avifImagePlaneWidth(image, plane);
    const uint32_t height = avifImagePlaneHeight(image, plane);
    const uint32_t rowBytes = avifImagePlaneRowBytes(image, plane);
    const uint8_t* row = avifImagePlane(image, plane);
    // Rows in memory may be padded, so only the samples are written while the pointer advances by
    // rowBytes. A 10-bit 4:2:0 image 5 pixels wide has chroma rows of 3 samples, hence 6 bytes.
    const size_t rowSize = static_cast<size_t>(width) * bytesPerSample;
    for (uint32_t y = 0; y < height; ++y, row += rowBytes) {
      const uint8_t* data = row;
      if constexpr (std::endian::native == std::endian::big) {
        if (bytesPerSample == 2) {
          // The image is const, so the bytes are swapped in a copy; the vector is reused from row
          // to row.
          swapped.assign(row, row + rowSize);
          for (size_t i = 0; i + 1 < rowSize; i += 2) std::swap(swapped[i], swapped[i + 1]);
          data = swapped.data();
        }
      }
      if (!out.Write(data, rowSize)) {
        fprintf(stderr, "Failed to write %u bytes: %s\n", static_cast<unsigned>(rowSize),
                filename);
        return false;
      }
    }
  }
  // A failed flush or close (a full disk) loses the tail of the frame: that is a failed write.
  if (!out.Close()) {
    fprintf(stderr, "Cannot write to file: %s\n", filename);
    return false;
  }
  printf("Wrote Y4M: %s\n", filename);
  return true;
}
