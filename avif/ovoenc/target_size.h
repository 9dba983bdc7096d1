// The search for the quality whose encoded size comes closest to a target file size.
#pragma once

#include <vector>

#include <avif/avif.h>

#include "avif/ovoenc/encode_pass.h"
#include "avif/ovoenc/input_queue.h"
#include "avif/ovoenc/settings.h"

// Bisects the quality scale (from 10 in progressive mode, else 0, to 100), forcing whichever of
// the colour and alpha qualities the command line left free, and keeps in `output` the pass whose
// size is nearest to the target (the earlier one on a tie). False after a message.
bool avifEncodeWithTargetSize(avifSettings* settings, avifInput* input,
                              const avifInputFile& firstFile, const avifImage* firstImage,
                              const std::vector<avifImage*>& gridCells, avifOwnedRWData* output,
                              avifEncodedSizes* sizes);
