// What the AVIF programs print about an image, a decoded file, the library versions and failures.
// Everything goes to standard output.
#pragma once

#include <cstdint>

#include <avif/avif.h>

// The fixed dump block; the resolution is multiplied by the grid when both counts are non-zero.
void avifImageDump(const avifImage* image, uint32_t gridCols, uint32_t gridRows,
                   avifProgressiveState progressiveState);

// The dump of the decoder's image, plus the repeat count of an image sequence.
void avifContainerDump(const avifDecoder* decoder);

// "Version: ..." with the codec versions, the libyuv line and an empty line.
void avifPrintVersions();

// "Diagnostics:" and the library's text, when there is any.
void avifDumpDiagnostics(const avifDiagnostics* diagnostics);
