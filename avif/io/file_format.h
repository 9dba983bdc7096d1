// What kind of image file a path or a buffer holds, decided by content (and by extension only when
// there is no content to look at).
#pragma once

#include <cstddef>
#include <cstdint>

enum avifFileFormat {
  AVIF_FILE_FORMAT_UNKNOWN = 0,
  AVIF_FILE_FORMAT_AVIF = 1,
  AVIF_FILE_FORMAT_JPEG = 2,
  AVIF_FILE_FORMAT_PNG = 3,
  AVIF_FILE_FORMAT_Y4M = 4,
};

// "unknown", "AVIF", "JPEG", "PNG" or "Y4M"; any other value is "unknown".
const char* avifFileFormatToString(avifFileFormat format);

// Judges an existing, non-empty regular file by its first bytes alone; falls back to the extension
// when the file cannot be opened or is empty (so output names that do not exist yet work), and for
// anything that is not a regular file (a pipe, FIFO, device or socket is never opened here, so
// only its reader or writer opens it, once).
avifFileFormat avifGuessFileFormat(const char* path);

// The same content tests on a memory buffer; no extension fall-back.
avifFileFormat avifGuessBufferFileFormat(const uint8_t* data, size_t size);
