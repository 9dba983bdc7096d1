// ovoenc's command line: options into the run settings, positional names into inputs, each input
// carrying the updatable settings that apply from it on.
#pragma once

#include <vector>

#include "avif/ovoenc/settings.h"

enum class avifRunOutcome {
  kContinue,  // go on with the encode
  kSuccess,   // done (help or version printed): exit 0
  kFailure,   // a message was printed: exit 1
};

// Parses argv from left to right. The output name is still among the inputs (unless -o was given):
// avifFinalizeSettings picks it.
avifRunOutcome avifParseCommandLine(int argc, char** argv, avifSettings* settings,
                                    std::vector<avifInputFile>* inputs,
                                    avifInputFileSettings* pendingSettings);
