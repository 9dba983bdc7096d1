/*
 * Encodes repeatedly at different qualities to get a file size as close as possible to the target,
 * keeping the best result so far. Each pass goes through avifEncodeImagesFixedQuality, which gets
 * the quality to try through the override fields of the shared settings. A quality the user gave
 * is never overridden, and if both were given there is nothing to search.
 */
#include "avif/ovoenc/target_size.h"

#include <cstdint>
#include <cstdio>

bool avifEncodeWithTargetSize(avifSettings* settings, avifInput* input,
                              const avifInputFile& firstFile, const avifImage* firstImage,
                              const std::vector<avifImage*>& gridCells, avifOwnedRWData* output,
                              avifEncodedSizes* sizes) {
  avifSettings& s = *settings;
  const bool searchColor = !s.qualityIsConstrained;
  const bool searchAlpha = !s.qualityAlphaIsConstrained;
  if (!searchColor && !searchAlpha) {
    fprintf(stderr, "ERROR: --target-size is used with constrained --qcolor and --qalpha %s\n", "");
    return false;
  }
  const char* quantity = searchColor && searchAlpha ? "color and alpha qualities"
                         : searchColor              ? "color quality"
                                                    : "alpha quality";
  // The target must not be negative here, as -1 would wrap to a huge size.
  const uint64_t target = static_cast<uint64_t>(s.targetSize);
  printf("Starting a binary search to find the %s%s generating the encoded image size closest to "
         "%d bytes, please wait...\n",
         quantity, "", s.targetSize);

  int lower = s.progressive ? 10 : 0;
  int upper = AVIF_QUALITY_BEST;
  avifOwnedRWData best;
  avifEncodedSizes bestSizes;
  int bestQuality = -1;
  uint64_t bestDifference = 0;
  bool exactHit = false;
  while (lower <= upper) {
    // The first try is 50, or 55 when progressive; if 50 comes out too large, 24 is next. At most
    // seven passes are needed.
    const int quality = (lower + upper) / 2;
    if (searchColor) s.overrideQuality = quality;
    if (searchAlpha) s.overrideQualityAlpha = quality;
    avifEncodedSizes passSizes;
    if (!avifEncodeImagesFixedQuality(s, input, firstFile, firstImage, gridCells, output,
                                      &passSizes)) {
      return false;
    }
    // Read before *output may be moved from below.
    const uint64_t size = (*output)->size;
    printf("Encoded image of size %zu bytes.\n", (*output)->size);
    uint64_t difference;
    if (size == target) {
      best = std::move(*output);
      bestSizes = passSizes;
      exactHit = true;
      break;
    }
    // Relies on size growing with quality.
    if (size > target) {
      upper = quality - 1;
      difference = size - target;
    } else {
      lower = quality + 1;
      difference = target - size;
    }
    // On a tie the earlier pass stays: for a target of 1000, 1100 bytes is not replaced by 900.
    if (bestQuality == -1 || difference < bestDifference) {
      best = std::move(*output);
      bestSizes = passSizes;
      bestQuality = quality;
      bestDifference = difference;
    }
  }
  *output = std::move(best);
  *sizes = bestSizes;
  if (!exactHit) {
    printf("Kept the encoded image of size %zu bytes generated with ", (*output)->size);
    if (searchColor) printf("color quality %d", bestQuality);
    if (searchColor && searchAlpha) printf(" and ");
    if (searchAlpha) printf("alpha quality %d", bestQuality);
    printf(".\n");
  }
  return true;
}
