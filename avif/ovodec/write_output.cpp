/*
 * Picks the y4m, JPEG or PNG writer by format and returns that writer's result, passing on just
 * the quality, depth or upsampling arguments it takes.
 */
#include "avif/ovodec/write_output.h"

#include <cstdio>

#include "avif/io/jpeg_io.h"
#include "avif/io/png_io.h"
#include "avif/io/y4m.h"

bool avifWriteToFile(avifFileFormat format, const char* filename, avifImage* image, bool rawColor,
                     int jpegQuality, int pngCompressLevel, uint32_t depth,
                     avifChromaUpsampling upsampling) {
  switch (format) {
    case AVIF_FILE_FORMAT_Y4M:
      // y4m has no place for ICC, Exif or XMP, so their loss is only a warning and the save goes
      // on.
      if (image->icc.size != 0 || image->exif.size != 0 || image->xmp.size != 0) {
        fprintf(stderr, "Warning: metadata dropped when saving to y4m.\n");
      }
      return y4mWrite(filename, image);
    case AVIF_FILE_FORMAT_JPEG:
      // JPEG has no alpha: a premultiplied image is written as it is stored.
      if (rawColor) image->alphaPremultiplied = AVIF_TRUE;
      return avifJPEGWrite(filename, image, jpegQuality, upsampling);
    case AVIF_FILE_FORMAT_PNG:
      return avifPNGWrite(filename, image, depth, upsampling, pngCompressLevel);
    default:
      fprintf(stderr, "Unsupported output file extension: %s\n", filename);
      return false;
  }
}
