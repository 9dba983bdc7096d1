// Cell sizes for grids and the split of an image (with metadata and gain map) into cell views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "avif/io/grid.h"
#include "avif/io/tests/test_support.h"

namespace avif_io_test {
namespace {

// Tests how an image is cut into a grid: first the size picked for a cell along one axis, then the
// split of whole images. A cell is the length divided by the count, rounded up, raised to at least
// 64 and made even on a subsampled axis, provided the last cell still gets pixels. The split tests
// collect their cells in a Cells array, which starts out null and destroys whatever it holds at
// scope end. Printed errors are captured around each call and compared as part of the result.
TEST(AvifIoGrid, BestCellSize) {
  struct Case {
    uint32_t length, count;
    bool subsampled;
    uint32_t cell;  // 0: refused with `message`
    const char* message;
  };
  // 200 over 4 gives 50, raised to 64: three cells take 192 and leave 8 for the last. 150 over 4
  // also needs 64, but 192 already passes 150, so it is refused. 2561 over 40 gives 65, and the
  // even 66 would use up 2574 in 39 cells.
  const Case cases[] = {
      {1000, 3, false, 334, ""},
      {1001, 3, true, 334, ""},
      {999, 3, true, 334, ""},
      {999, 3, false, 333, ""},
      {200, 4, false, 64, ""},
      {150, 4, false, 0, "ERROR: There are too many cells horizontally (4) to have at least 64 pixels per cell.\n"},
      {130, 2, true, 66, ""},
      {129, 2, true, 66, ""},
      {64, 1, false, 64, ""},
      {65536, 1, false, 65536, ""},
      {131073, 2, false, 0, "ERROR: Cell size 65537 is bigger horizontally than the maximum frame size 65536.\n"},
      {2561, 40, true, 0, "ERROR: Odd cell size 65 is forbidden on a horizontally subsampled image.\n"},
      {100, 0, false, 0, "ERROR: A grid needs at least one cell horizontally.\n"},
  };
  for (const Case& c : cases) {
    uint32_t cell = 0;
    StartCapture();
    const bool ok = avifGetBestCellSize("horizontally", c.length, c.count, c.subsampled, &cell);
    const Captured captured = StopCapture();
    EXPECT_EQ(ok, c.cell != 0) << c.length << "/" << c.count;
    if (ok) {
      EXPECT_EQ(cell, c.cell) << c.length << "/" << c.count;
    }
    EXPECT_EQ(captured.err, c.message) << c.length << "/" << c.count;
  }
}

struct Cells {
  std::vector<avifImage*> cells;
  explicit Cells(size_t count) : cells(count, nullptr) {}
  ~Cells() {
    for (avifImage* cell : cells) {
      if (cell) avifImageDestroy(cell);
    }
  }
};

TEST(AvifIoGrid, SplitsIntoViewsWithMetadataOnTheFirstCell) {
  ImagePtr image = NewImage(200, 130, 8, AVIF_PIXEL_FORMAT_YUV420, true);
  const uint8_t payload[] = {1, 2, 3, 4};
  ASSERT_EQ(avifImageSetProfileICC(image.get(), payload, 4), AVIF_RESULT_OK);
  ASSERT_EQ(avifImageSetMetadataXMP(image.get(), payload, 3), AVIF_RESULT_OK);
  // Stored as raw bytes, because two bytes are no Exif payload from which an orientation could be
  // derived.
  ASSERT_EQ(avifRWDataSet(&image->exif, payload, 2), AVIF_RESULT_OK);
  image->gainMap = avifGainMapCreate();
  image->gainMap->image = NewImage(128, 128, 8, AVIF_PIXEL_FORMAT_YUV400, false).release();
  image->gainMap->alternateHdrHeadroom = {6, 2};
  ASSERT_EQ(avifRWDataSet(&image->gainMap->altICC, payload, 4), AVIF_RESULT_OK);

  Cells grid(4);
  StartCapture();
  // The streamed text is evaluated only when the assertion fails, so StopCapture runs once on
  // either path.
  ASSERT_TRUE(avifImageSplitGrid(image.get(), 2, 2, grid.cells.data())) << StopCapture().err;
  StopCapture();
  // 130 rows in two rows of a 4:2:0 image: 65 is odd, so 66 and 64.
  const uint32_t expectedSize[4][2] = {{100, 66}, {100, 66}, {100, 64}, {100, 64}};
  for (int i = 0; i < 4; ++i) {
    const avifImage* cell = grid.cells[i];
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->width, expectedSize[i][0]) << i;
    EXPECT_EQ(cell->height, expectedSize[i][1]) << i;
    EXPECT_FALSE(cell->imageOwnsYUVPlanes);
    // The second row starts at the full height of the first, so cell 3 begins at (100, 66). At 8
    // bits a sample is one byte, so x is also a byte offset.
    const size_t x = (i % 2) * 100, y = (i / 2) * 66;
    EXPECT_EQ(cell->yuvPlanes[AVIF_CHAN_Y], image->yuvPlanes[AVIF_CHAN_Y] + y * image->yuvRowBytes[AVIF_CHAN_Y] + x) << i;
    EXPECT_EQ(cell->alphaPlane, image->alphaPlane + y * image->alphaRowBytes + x) << i;
    EXPECT_EQ(cell->icc.size, i == 0 ? 4u : 0u) << i;
    EXPECT_EQ(cell->xmp.size, i == 0 ? 3u : 0u) << i;
    EXPECT_EQ(cell->exif.size, i == 0 ? 2u : 0u) << i;
    ASSERT_NE(cell->gainMap, nullptr) << i;
    ASSERT_NE(cell->gainMap->image, nullptr) << i;
    EXPECT_EQ(cell->gainMap->image->width, 64u) << i;
    EXPECT_EQ(cell->gainMap->alternateHdrHeadroom.n, 6u) << i;
    EXPECT_EQ(cell->gainMap->altICC.size, 4u) << i;
    // Unlike the pixel planes, the profile is copied: each cell must free its own.
    EXPECT_NE(cell->gainMap->altICC.data, image->gainMap->altICC.data) << i;
  }
}

TEST(AvifIoGrid, FailureLeavesNoCells) {
  ImagePtr image = NewImage(150, 150, 8, AVIF_PIXEL_FORMAT_YUV444, false);
  Cells grid(4);
  StartCapture();
  EXPECT_FALSE(avifImageSplitGrid(image.get(), 4, 1, grid.cells.data()));
  StopCapture();
  for (avifImage* cell : grid.cells) EXPECT_EQ(cell, nullptr);

  // The gain map cannot be split like the image: every cell made so far is released.
  image = NewImage(256, 256, 8, AVIF_PIXEL_FORMAT_YUV444, false);
  image->gainMap = avifGainMapCreate();
  // The 256 pixel image splits into cells of 128, but 60 over 2 gives 30, raised to 64, which
  // covers the gain map with one cell.
  image->gainMap->image = NewImage(60, 60, 8, AVIF_PIXEL_FORMAT_YUV400, false).release();
  StartCapture();
  EXPECT_FALSE(avifImageSplitGrid(image.get(), 2, 2, grid.cells.data()));
  EXPECT_EQ(StopCapture().err, "ERROR: There are too many cells horizontally (2) to have at least 64 pixels per cell.\n");
  for (avifImage* cell : grid.cells) EXPECT_EQ(cell, nullptr);
}

TEST(AvifIoGrid, GrayImagesHaveNoOddSizeRule) {
  // 130 over 2 gives 65. Without chroma planes there is nothing to align, so the odd size stands.
  ImagePtr image = NewImage(130, 130, 8, AVIF_PIXEL_FORMAT_YUV400, false);
  Cells grid(4);
  ASSERT_TRUE(avifImageSplitGrid(image.get(), 2, 2, grid.cells.data()));
  EXPECT_EQ(grid.cells[0]->width, 65u);
  EXPECT_EQ(grid.cells[3]->height, 65u);
}

}  // namespace
}  // namespace avif_io_test
