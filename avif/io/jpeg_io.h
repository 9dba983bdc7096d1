// JPEG files of the AVIF programs: reading into an avifImage (direct plane copy where the layout
// allows it, else RGB conversion) with ICC, Exif and XMP; writing a baseline JPEG with them.
#pragma once

#include <cstdint>

#include <avif/avif.h>

// `filename` null = standard input. The image's range and matrix coefficients, set by the caller,
// decide whether the JPEG planes can be copied directly. `imageSizeLimit` bounds the pixel count
// and the Exif and XMP sizes.
bool avifJPEGRead(const char* filename, avifImage* image, avifPixelFormat requestedFormat,
                  uint32_t requestedDepth, avifChromaDownsampling chromaDownsampling,
                  bool ignoreColorProfile, bool ignoreExif, bool ignoreXMP, bool ignoreGainMap,
                  uint32_t imageSizeLimit);

// `quality` 0..100. Applies clean aperture, rotation and mirror; prints "Wrote JPEG: <name>".
bool avifJPEGWrite(const char* filename, const avifImage* image, int quality,
                   avifChromaUpsampling chromaUpsampling);
