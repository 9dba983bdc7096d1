// The command line of ovodec, parsed into one settings record.
#pragma once

#include <cstdint>

#include <avif/avif.h>

struct ovodecOptions {
  int jobs = -1;  // -1: one per processor
  avifCodecChoice codecChoice = AVIF_CODEC_CHOICE_AUTO;
  uint32_t depth = 0;  // 0 automatic, 8 or 16 (PNG output)
  bool sampleTransforms = false;
  int jpegQuality = 90;
  int pngCompressLevel = -1;  // -1: libpng's default
  avifChromaUpsampling upsampling = AVIF_CHROMA_UPSAMPLING_AUTOMATIC;
  bool rawColor = false;
  int frameIndex = 0;  // -1: all frames
  bool frameIndexGiven = false;
  bool allowProgressive = false;
  avifStrictFlags strictFlags = AVIF_STRICT_ENABLED;
  bool infoOnly = false;
  const char* iccFilename = nullptr;
  bool ignoreICC = false;
  uint32_t imageSizeLimit = AVIF_DEFAULT_IMAGE_SIZE_LIMIT;
  uint32_t imageDimensionLimit = AVIF_DEFAULT_IMAGE_DIMENSION_LIMIT;
  const char* inputFilename = nullptr;
  const char* outputFilename = nullptr;
};

enum class ovodecParseOutcome {
  kRun,      // decode with the options
  kExitOK,   // help or version was printed
  kExitFail  // the command line was rejected (the reason was printed)
};

ovodecParseOutcome ovodecParseOptions(int argc, char** argv, ovodecOptions* options);
