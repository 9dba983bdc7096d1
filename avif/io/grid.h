// Cutting one image into the equally sized cells of an AVIF grid, as views of its planes.
#pragma once

#include <cstdint>

#include <avif/avif.h>

// Cell size for `count` cells over `length` pixels that the encoder accepts (at least 64 pixels,
// at most 65536, even on a subsampled axis). `dimensionName` is "horizontally" or "vertically".
bool avifGetBestCellSize(const char* dimensionName, uint32_t length, uint32_t count,
                         bool isSubsampled, uint32_t* cellSize);

// Fills `cells` (gridCols x gridRows handles, row by row) with views of `image`; the first cell
// carries the ICC profile, Exif and XMP. The cells borrow the image's planes: destroy them first.
// On failure every cell made is destroyed and its handle cleared.
bool avifImageSplitGrid(const avifImage* image, uint32_t gridCols, uint32_t gridRows,
                        avifImage** cells);
