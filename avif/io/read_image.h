// The reading entry point of the AVIF programs: one JPEG, PNG or Y4M image into an avifImage, and
// whole payload files (ICC, Exif, XMP) into a byte buffer.
#pragma once

#include <cstdint>

#include <avif/avif.h>

#include "avif/io/file_format.h"
#include "avif/io/y4m.h"

// Reads `filename` (null = standard input; then `inputFormat` must be given) into `image`, whose
// CICP values, range and premultiplied flag set by the caller steer the readers. Returns the
// format read, or AVIF_FILE_FORMAT_UNKNOWN on failure (after printing why). `outDepth` receives the
// source sample depth; `sourceTiming` and `frameIter` are for Y4M only.
avifFileFormat avifReadImage(const char* filename, avifFileFormat inputFormat,
                             avifPixelFormat requestedFormat, uint32_t requestedDepth,
                             avifChromaDownsampling chromaDownsampling, bool ignoreColorProfile,
                             bool ignoreExif, bool ignoreXMP, bool ignoreGainMap,
                             uint32_t imageSizeLimit, avifImage* image, uint32_t* outDepth,
                             avifSourceTiming* sourceTiming, y4mReadState** frameIter);

// Reads the whole file into `data`. False, silently, when it cannot be opened, is empty, is larger
// than 2^31 - 1 bytes, or cannot be read completely.
bool avifReadEntireFile(const char* path, avifRWData* data);

// Drops exactly one trailing NUL from the image's XMP (a C-string terminator written by mistake).
void avifImageFixXMP(avifImage* image);
