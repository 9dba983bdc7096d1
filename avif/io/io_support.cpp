/*
 * Opens the stream a reader consumes, and turns a decoded YUV image into the RGB view a writer
 * encodes. A named file belongs to the caller's holder, while stdin has no owner here and stays
 * open.
 */
#include "avif/io/io_support.h"

#include "avif/io/transforms.h"

namespace lumra::avif_io {

FILE* OpenInputOrStdin(const char* filename, const char* kind, InputFile* opened) {
  if (filename == nullptr) return stdin;
  opened->reset(fopen(filename, "rb"));
  if (!*opened) {
    fprintf(stderr, "Can't open %s file for read: %s\n", kind, filename);
    return nullptr;
  }
  return opened->get();
}

bool ConvertToTransformedRgb(const avifImage* image, const char* filename, RgbPixels* pixels,
                             avifRGBImage* view) {
  if (avifRGBImageAllocatePixels(&pixels->rgb) != AVIF_RESULT_OK) {
    fprintf(stderr, "Conversion to RGB failed: %s (out of memory)\n", filename);
    return false;
  }
  if (avifImageYUVToRGB(image, &pixels->rgb) != AVIF_RESULT_OK) {
    fprintf(stderr, "Conversion to RGB failed: %s\n", filename);
    return false;
  }
  const avifResult transformed = avifApplyTransforms(view, &pixels->rgb, image);
  // The fallback copies the struct, so `view` then shares its pixel pointer with `pixels`, which
  // stays the owner and must outlive the view.
  if (transformed == AVIF_RESULT_INVALID_ARGUMENT) {
    fprintf(stderr, "Warning, ignoring invalid transforms (clap/irot/imir)\n");
    *view = pixels->rgb;
  } else if (transformed != AVIF_RESULT_OK) {
    fprintf(stderr, "Failed to apply transforms: %s\n", avifResultToString(transformed));
    return false;
  }
  return true;
}

}  // namespace lumra::avif_io
