// Exif orientation <-> irot/imir, and applying clean aperture, rotation and mirror to converted RGB
// pixels so that JPEG and PNG files hold the image as it is meant to be displayed.
#pragma once

#include <cstdint>

#include <avif/avif.h>

// Exif orientation 1..8 equivalent to the image's irot/imir properties.
uint8_t avifImageGetExifOrientationFromIrotImir(const avifImage* image);

// Overwrites the orientation value inside an Exif payload. A payload without an orientation tag
// gives OK for orientation 1 and AVIF_RESULT_NOT_IMPLEMENTED otherwise.
avifResult avifSetExifOrientation(avifRWData* exif, uint8_t orientation);

// Applies the image's clap, irot and imir to `srcRGB`. On return `dstView` describes the pixels to
// write; `srcRGB` may have been replaced by a rotated buffer that it owns (free only srcRGB).
// AVIF_RESULT_INVALID_ARGUMENT means the transforms were not applied and can be ignored.
avifResult avifApplyTransforms(avifRGBImage* dstView, avifRGBImage* srcRGB, const avifImage* image);

// Allocates dst and writes src rotated by irot x 90 degrees anti-clockwise.
avifResult avifRGBImageRotate(avifRGBImage* dst, const avifRGBImage* src, uint8_t irot);

// Mirrors in place: axis 0 top to bottom, axis 1 left to right.
avifResult avifRGBImageMirror(avifRGBImage* rgb, uint8_t imir);

// Makes dst a non-owning view of the rectangle of src. AVIF_RESULT_INVALID_ARGUMENT (dst left
// untouched) when the rectangle does not lie inside src.
avifResult avifRGBImageSetViewRect(avifRGBImage* dst, const avifRGBImage* src,
                                   const avifCropRect* rect);
