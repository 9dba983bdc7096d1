// One encode pass of ovoenc: a fresh encoder from the run settings and the inputs' settings, fed
// the prepared image (or grid cells), further sequence frames or layers, finished in memory.
#pragma once

#include <cstdint>
#include <vector>

#include <avif/avif.h>

#include "avif/ovoenc/input_queue.h"
#include "avif/ovoenc/settings.h"

struct avifEncodedSizes {
  uint64_t color = 0;  // AV1 payload bytes
  uint64_t alpha = 0;
};

// Copies every set field of `settings` to the encoder and passes its codec options on. A null
// record is success. False (after a message) when the codec refuses an option.
bool avifEncodeUpdateEncoderSettings(avifEncoder* encoder, const avifInputFileSettings* settings);

// Checks that `other` can follow `first` in a sequence or as a layer ("sequence" or "layer").
bool avifEncoderVerifyImageCompatibility(const avifImage* first, const avifImage* other,
                                         const char* kind, const char* name);

// Encodes everything into `output` (replacing what it held). False after a message.
bool avifEncodeImagesFixedQuality(const avifSettings& settings, avifInput* input,
                                  const avifInputFile& firstFile, const avifImage* firstImage,
                                  const std::vector<avifImage*>& gridCells,
                                  avifOwnedRWData* output, avifEncodedSizes* sizes);

// "Lossless", "High", "Medium", "Low" or "Worst".
const char* avifQualityLabel(int quality);
