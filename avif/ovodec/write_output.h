// Writes one decoded image in the output file's format through the shared writers.
#pragma once

#include <cstdint>

#include <avif/avif.h>

#include "avif/io/file_format.h"

// False (after a message) when the format has no writer or the write fails. With `rawColor` the
// image is marked premultiplied before a JPEG write, so its colour is not multiplied by alpha.
bool avifWriteToFile(avifFileFormat format, const char* filename, avifImage* image, bool rawColor,
                     int jpegQuality, int pngCompressLevel, uint32_t depth,
                     avifChromaUpsampling upsampling);
