// What ovoenc does between parsing and reading: picks the output name, checks that the options fit
// together and fills in the defaults of the first input, whose settings are the encode's base.
#pragma once

#include <vector>

#include "avif/ovoenc/command_line.h"
#include "avif/ovoenc/settings.h"

// `pendingSettings` are the updatable options given after the last input (they have no effect).
avifRunOutcome avifFinalizeSettings(avifSettings* settings, std::vector<avifInputFile>* inputs,
                                    const avifInputFileSettings& pendingSettings);

// The quality equivalent to a deprecated quantizer pair.
int avifQualityFromQuantizers(int minQuantizer, int maxQuantizer);
