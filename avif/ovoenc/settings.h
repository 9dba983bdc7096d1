// The records ovoenc parses its command line into: the run-wide settings, the inputs, and the
// encoder settings that each input may update from itself on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <avif/avif.h>

#include "avif/io/file_format.h"
#include "avif/io/owned_rwdata.h"

// A value and whether the command line (or a default step) gave it.
template <typename T>
struct avifOptionalSetting {
  T value{};
  int set = 0;
};

struct ovoCodecSpecificOption {
  std::string key;
  std::string value;  // empty when the option had no '='
};

// Codec key/value options in command-line order. (The library's header already declares an opaque
// struct avifCodecSpecificOptions, hence our own name.)
struct ovoCodecSpecificOptions {
  std::vector<ovoCodecSpecificOption> entries;
};

// Appends a copy of the first keyLength characters of key, and of value; false when out of memory.
bool ovoCodecSpecificOptionsAddKeyValue(ovoCodecSpecificOptions* options, const char* key,
                                        size_t keyLength, const char* value);

// The updatable encoder settings of one input.
struct avifInputFileSettings {
  avifOptionalSetting<int> quality;  // 0..100
  avifOptionalSetting<int> qualityAlpha;
  avifOptionalSetting<int> minQuantizer;  // 0..63, deprecated
  avifOptionalSetting<int> maxQuantizer;
  avifOptionalSetting<int> minQuantizerAlpha;
  avifOptionalSetting<int> maxQuantizerAlpha;
  avifOptionalSetting<int> tileRowsLog2;  // 0..6
  avifOptionalSetting<int> tileColsLog2;
  avifOptionalSetting<int> autoTiling;  // boolean
  avifOptionalSetting<avifScalingMode> scalingMode;
  ovoCodecSpecificOptions codecSpecificOptions;  // no set flag: empty means none
};

// True when nothing at all was given (used to spot settings placed where they have no effect).
bool avifInputFileSettingsIsEmpty(const avifInputFileSettings& settings);

// Every field set in `overlay` replaces the field of `base`; codec options of `overlay` follow
// those of `base`. False when out of memory.
bool avifInputFileSettingsMerge(avifInputFileSettings* base, const avifInputFileSettings& overlay);

struct avifInputFile {
  const char* filename = nullptr;  // null = standard input
  uint64_t duration = 0;           // in timescale units; 0 = the run default
  avifInputFileSettings settings;
};

// The name of an input in messages.
inline const char* avifInputFileName(const avifInputFile& file) {
  return file.filename ? file.filename : "(stdin)";
}

constexpr uint8_t kAvifTransformNotGiven = 255;

struct avifSettings {
  avifCodecChoice codecChoice = AVIF_CODEC_CHOICE_AUTO;
  int jobs = -1;         // -1 = all processors
  int targetSize = -1;   // bytes; -1 = no target
  bool qualityIsConstrained = false;       // the first input's colour quality was given
  bool qualityAlphaIsConstrained = false;  // the first input's alpha quality was given
  int overrideQuality = -1;                // forced by the target-size search; -1 = not forced
  int overrideQualityAlpha = -1;
  bool progressive = false;
  bool layered = false;
  int layers = 1;
  int speed = 6;  // -1 = codec default

  bool gridEnabled = false;
  uint32_t gridCols = 0;
  uint32_t gridRows = 0;

  int keyframeInterval = 0;
  int repetitionCount = AVIF_REPETITION_COUNT_INFINITE;
  uint64_t creationTime = 0;      // seconds since the Unix epoch; 0 = library default
  uint64_t modificationTime = 0;

  bool durationGiven = false;
  uint64_t defaultDuration = 0;   // --duration, then the run's default frame duration
  uint64_t timescale = 0;         // --timescale, then the run's timescale

  avifPixelFormat requestedFormat = AVIF_PIXEL_FORMAT_NONE;  // NONE = automatic
  int requestedDepth = 0;                                    // 0 = automatic
  int depthExtension = 0;                                    // 0, 4 or 8
  avifFileFormat inputFormat = AVIF_FILE_FORMAT_UNKNOWN;     // UNKNOWN = automatic
  avifChromaDownsampling chromaDownsampling = AVIF_CHROMA_DOWNSAMPLING_AUTOMATIC;

  bool ignoreICC = false;
  bool ignoreExif = false;
  bool ignoreXMP = false;
  avifOwnedRWData iccOverride;
  avifOwnedRWData exifOverride;
  avifOwnedRWData xmpOverride;

  bool cicpExplicitlySet = false;
  avifColorPrimaries colorPrimaries = AVIF_COLOR_PRIMARIES_UNSPECIFIED;
  avifTransferCharacteristics transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED;
  avifMatrixCoefficients matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
  avifRange yuvRange = AVIF_RANGE_FULL;
  bool premultiplyAlpha = false;
  bool lossless = false;
  bool noOverwrite = false;
  const char* outputFilename = nullptr;

  bool paspGiven = false;
  uint32_t paspValues[2] = {};
  bool cropGiven = false;
  uint32_t cropValues[4] = {};
  bool clapGiven = false;
  uint32_t clapValues[8] = {};
  uint8_t irotAngle = kAvifTransformNotGiven;
  uint8_t imirAxis = kAvifTransformNotGiven;
  bool clliGiven = false;
  uint16_t clliMaxCLL = 0;
  uint16_t clliMaxPALL = 0;
};
