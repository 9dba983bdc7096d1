/*
 * Splits an image into grid cells that are views of its planes. SplitInto picks one cell size per
 * axis, creates the views row by row, then calls itself on the gain-map image and hands the
 * resulting cells over to the main ones. Metadata is attached last. Each handle is stored as soon
 * as its cell exists, so every failure path can clean up through DestroyCells.
 */
#include "avif/io/grid.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

namespace {

// The encoder's bounds on a cell's side.
constexpr uint64_t kMinCellSize = 64;
constexpr uint64_t kMaxCellSize = 65536;

// Null entries are skipped, so a partly filled array is fine. Clearing each handle keeps the
// caller from destroying a cell again.
void DestroyCells(avifImage** cells, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (cells[i] != nullptr) avifImageDestroy(cells[i]);
    cells[i] = nullptr;
  }
}

// A new gain-map record holding the source's values but neither its image nor its alternate
// profile (those would otherwise be freed twice).
avifGainMap* CopyGainMapValues(const avifGainMap* source) {
  avifGainMap* copy = avifGainMapCreate();
  if (copy == nullptr) return nullptr;
  *copy = *source;
  // The structure assignment above also copied these pointers. They are dropped without freeing,
  // because the source still owns what they point to.
  copy->image = nullptr;
  copy->altICC.data = nullptr;
  copy->altICC.size = 0;
  return copy;
}

bool SplitInto(const avifImage* image, uint32_t gridCols, uint32_t gridRows, avifImage** cells) {
  const size_t cellCount = static_cast<size_t>(gridCols) * gridRows;
  // The caller's array may hold anything, and a failure below must leave only null handles or
  // cells made here.
  for (size_t i = 0; i < cellCount; ++i) cells[i] = nullptr;

  avifPixelFormatInfo info;
  avifGetPixelFormatInfo(image->yuvFormat, &info);
  // 4:0:0 reports chroma shifts of 1, which mean nothing without chroma planes.
  const bool subsampledX = !info.monochrome && info.chromaShiftX != 0;
  const bool subsampledY = !info.monochrome && info.chromaShiftY != 0;

  uint32_t cellWidth, cellHeight;
  // Both axes are settled before any cell exists, so this exit has nothing to destroy. Counts of
  // zero are refused here too, which guarantees that cells[0] exists further down.
  if (!avifGetBestCellSize("horizontally", image->width, gridCols, subsampledX, &cellWidth) ||
      !avifGetBestCellSize("vertically", image->height, gridRows, subsampledY, &cellHeight)) {
    return false;
  }

  const bool splitGainMap = image->gainMap != nullptr && image->gainMap->image != nullptr;
  for (uint32_t row = 0; row < gridRows; ++row) {
    for (uint32_t col = 0; col < gridCols; ++col) {
      // Row by row: in a grid of 3 columns, row 1 and column 2 give index 5.
      const size_t index = static_cast<size_t>(row) * gridCols + col;
      avifImage* cell = avifImageCreateEmpty();
      if (cell == nullptr) {
        fprintf(stderr, "ERROR: Cell creation failed: out of memory\n");
        DestroyCells(cells, cellCount);
        return false;
      }
      cells[index] = cell;
      // The offsets are computed in 64 bits, since a late column times the cell width can exceed
      // 32 bits and would wrap to a position inside the image.
      const uint64_t x = static_cast<uint64_t>(col) * cellWidth;
      const uint64_t y = static_cast<uint64_t>(row) * cellHeight;
      // A cell starting beyond the edge stays empty and is refused by the view below.
      avifCropRect rect;
      rect.x = static_cast<uint32_t>(std::min<uint64_t>(x, UINT32_MAX));
      rect.y = static_cast<uint32_t>(std::min<uint64_t>(y, UINT32_MAX));
      // The last column takes what is left. Width 1000 in 3 columns gives cells of 334, the last
      // starting at 668 with 332 pixels. The test on x comes first because the unsigned
      // subtraction would wrap beyond the edge.
      rect.width = x < image->width ? std::min<uint32_t>(cellWidth, image->width - rect.x) : 0;
      rect.height = y < image->height ? std::min<uint32_t>(cellHeight, image->height - rect.y) : 0;
      const avifResult result = avifImageSetViewRect(cell, image, &rect);
      if (result != AVIF_RESULT_OK) {
        fprintf(stderr, "ERROR: Cell creation failed: %s\n", avifResultToString(result));
        DestroyCells(cells, cellCount);
        return false;
      }
      if (splitGainMap) {
        // From here on the record belongs to the cell and is freed with it.
        cell->gainMap = CopyGainMapValues(image->gainMap);
        if (cell->gainMap == nullptr) {
          fprintf(stderr, "ERROR: Gain map creation failed: out of memory\n");
          DestroyCells(cells, cellCount);
          return false;
        }
      }
    }
  }

  // The gain map is cut into the same columns and rows but may have another size, so it gets its
  // own cell size and must meet the same limits. The vector only carries handles until the cells
  // take them.
  if (splitGainMap) {
    std::vector<avifImage*> gainMapCells;
    try {
      gainMapCells.resize(cellCount, nullptr);
    } catch (const std::bad_alloc&) {
      fprintf(stderr, "ERROR: Memory allocation failed for gain map grid cells\n");
      DestroyCells(cells, cellCount);
      return false;
    }
    // The inner call has already destroyed its own cells when it fails, so only the outer ones
    // remain.
    if (!SplitInto(image->gainMap->image, gridCols, gridRows, gainMapCells.data())) {
      DestroyCells(cells, cellCount);
      return false;
    }
    // Ownership moves to the main cells; destroying a cell now also destroys its gain-map image.
    for (size_t i = 0; i < cellCount; ++i) cells[i]->gainMap->image = gainMapCells[i];
  }

  avifImage* first = cells[0];
  if (image->icc.size > 0) {
    const avifResult result = avifImageSetProfileICC(first, image->icc.data, image->icc.size);
    if (result != AVIF_RESULT_OK) {
      fprintf(stderr, "ERROR: Failed to set ICC profile on grid cell: %s\n",
              avifResultToString(result));
      DestroyCells(cells, cellCount);
      return false;
    }
  }
  if (image->exif.size > 0) {
    // Set as bytes: parsing it again would also reset the cell's orientation properties.
    const avifResult result = avifRWDataSet(&first->exif, image->exif.data, image->exif.size);
    if (result != AVIF_RESULT_OK) {
      fprintf(stderr, "ERROR: Failed to set Exif metadata on grid cell: %s\n",
              avifResultToString(result));
      DestroyCells(cells, cellCount);
      return false;
    }
  }
  if (image->xmp.size > 0) {
    const avifResult result = avifImageSetMetadataXMP(first, image->xmp.data, image->xmp.size);
    if (result != AVIF_RESULT_OK) {
      fprintf(stderr, "ERROR: Failed to set XMP metadata on grid cell: %s\n",
              avifResultToString(result));
      DestroyCells(cells, cellCount);
      return false;
    }
  }
  // Unlike the main profile, the alternate profile goes into every cell's gain map. Each gets its
  // own copy, filling the field that CopyGainMapValues left empty.
  if (splitGainMap && image->gainMap->altICC.size > 0) {
    for (size_t i = 0; i < cellCount; ++i) {
      const avifResult result = avifRWDataSet(&cells[i]->gainMap->altICC,
                                              image->gainMap->altICC.data,
                                              image->gainMap->altICC.size);
      if (result != AVIF_RESULT_OK) {
        fprintf(stderr, "ERROR: Failed to set ICC profile on gain map grid cell: %s\n",
                avifResultToString(result));
        DestroyCells(cells, cellCount);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Starts from the smallest size that covers the length and enlarges it only while the last cell
// still gets at least one pixel. On failure it prints the reason and leaves the output untouched.
bool avifGetBestCellSize(const char* dimensionName, uint32_t length, uint32_t count,
                         bool isSubsampled, uint32_t* cellSize) {
  if (count == 0) {
    fprintf(stderr, "ERROR: A grid needs at least one cell %s.\n", dimensionName);
    return false;
  }
  // Division rounded up: 1000 pixels in 3 cells give (1000 + 2) / 3 = 334. The 64-bit sum cannot
  // wrap.
  uint64_t cell = (static_cast<uint64_t>(length) + count - 1) / count;
  if (cell < kMinCellSize) {
    // For 130 pixels in 3 cells the even share is 44. Cells of 64 still work because the last
    // starts at 128 and keeps 2 pixels; with 128 pixels it would be empty, so the split is
    // refused.
    if ((static_cast<uint64_t>(count) - 1) * kMinCellSize < length) {
      *cellSize = static_cast<uint32_t>(kMinCellSize);
      return true;
    }
    fprintf(stderr, "ERROR: There are too many cells %s (%u) to have at least 64 pixels per cell.\n",
            dimensionName, count);
    return false;
  }
  if (cell > kMaxCellSize) {
    fprintf(stderr, "ERROR: Cell size %u is bigger %s than the maximum frame size 65536.\n",
            static_cast<uint32_t>(cell), dimensionName);
    return false;
  }
  // Chroma samples are shared by pixel pairs, so an odd size would put a cell border inside a
  // pair. 999 pixels in 3 cells go from 333 to 334. 6500 pixels in 100 cells need 65, but 99 cells
  // of 66 already cover 6534, so that is refused. The limit is even, so adding one cannot pass it.
  if (isSubsampled && (cell & 1) != 0) {
    if ((static_cast<uint64_t>(count) - 1) * (cell + 1) < length) {
      ++cell;
    } else {
      fprintf(stderr, "ERROR: Odd cell size %u is forbidden on a %s subsampled image.\n",
              static_cast<uint32_t>(cell), dimensionName);
      return false;
    }
  }
  *cellSize = static_cast<uint32_t>(cell);
  return true;
}

bool avifImageSplitGrid(const avifImage* image, uint32_t gridCols, uint32_t gridRows,
                        avifImage** cells) {
  return SplitInto(image, gridCols, gridRows, cells);
}
