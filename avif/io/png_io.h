// PNG files of the AVIF programs: reading into an avifImage with cICP, iCCP, sRGB, gAMA/cHRM (or a
// generated ICC profile), Exif and XMP; writing with the same chunks after the output transforms.
#pragma once

#include <cstdint>

#include <avif/avif.h>

// `filename` null = standard input. The image's CICP and range set by the caller are inputs (the
// YCgCo matrix coefficients change the depth rules). `outPNGDepth` receives 8 or 16.
bool avifPNGRead(const char* filename, avifImage* image, avifPixelFormat requestedFormat,
                 uint32_t requestedDepth, avifChromaDownsampling chromaDownsampling,
                 bool ignoreColorProfile, bool ignoreExif, bool ignoreXMP,
                 uint32_t imageSizeLimit, uint32_t* outPNGDepth);

// `requestedDepth` 0 (automatic), 8 or 16; `compressionLevel` below 0 keeps libpng's default,
// 0..9 sets it. Prints "Wrote PNG: <name>" on success.
bool avifPNGWrite(const char* filename, const avifImage* image, uint32_t requestedDepth,
                  avifChromaUpsampling chromaUpsampling, int compressionLevel);
