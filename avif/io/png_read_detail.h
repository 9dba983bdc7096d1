// Pieces of the PNG reader that tests reach directly: the user-chunk callback (only a libpng that
// does not know cICP hands that chunk to it), the raw-profile text decoder and the metadata pass.
#pragma once

#include <cstddef>

#include <png.h>

#include <avif/avif.h>

// Handed to libpng's user-chunk callback.
struct avifPNGReadContext {
  avifImage* image;
  int cicpSeen;  // set when a cICP chunk reached the callback
};

// Takes colour primaries and transfer characteristics from a cICP chunk of at least 4 bytes;
// returns 1 for a chunk it handled, 0 otherwise.
int avifPNGReadUnknownChunk(png_structp png, png_unknown_chunkp chunk);

// Decodes a "Raw profile type ..." text (newline, name, newline, count, newline, hex pairs) into
// `out`. False after a message.
bool avifCopyRawProfile(const char* text, size_t length, avifRWData* out);

// Takes Exif (eXIf or raw-profile text) and XMP (iTXt or raw-profile text) from the chunks libpng
// has read so far. `exifDone` and `xmpDone` start as the ignore flags and persist between calls,
// so the first chunk of each kind wins. False after a message.
bool avifExtractExifAndXMP(png_structp png, png_infop info, avifImage* image, bool* exifDone,
                           bool* xmpDone);
