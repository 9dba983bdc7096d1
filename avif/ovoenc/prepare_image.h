// Reading and preparing what ovoenc encodes: the first image with the command line's colour,
// metadata and transform overrides, the lossless diagnostics, and the cells of a grid.
#pragma once

#include <vector>

#include <avif/avif.h>
#include <avif/avif_cxx.h>

#include "avif/ovoenc/input_queue.h"
#include "avif/ovoenc/settings.h"

struct avifPreparedImages {
  avif::ImagePtr firstImage;
  avifInputImageInfo firstInfo;
  bool lossless = false;  // the lossless diagnostics ran and found nothing
  // Grid cells, row by row. Cells read from further inputs, or split from the first image, are
  // owned here; in the first case cell 0 is the first image itself. Destroyed before firstImage.
  std::vector<avif::ImagePtr> ownedCells;
  std::vector<avifImage*> gridCells;
};

// Creates and reads the first image, applies the overrides, fixes the run's timing, runs the
// lossless diagnostics, and (with a grid) gathers the cells; prints "Successfully loaded:" and
// "AVIF to be written:" with the dump. False after a message (or silently for an empty standard
// input).
bool avifPrepareImages(avifSettings* settings, avifInput* input, avifPreparedImages* prepared);

// A new empty image with the first image's colour description, for the images that follow it.
avif::ImagePtr avifCreateImageLike(const avifImage& first);
