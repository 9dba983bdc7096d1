/*
 * Turns the parsed options into a set that encoding can start from, or stops with a message on
 * stderr. avifFinalizeSettings runs the steps in a fixed order because later ones rely on earlier
 * results: it records which qualities were given, copies colour quality to alpha, splits the
 * output name off the input list, then settles the layer count and checks the inputs one by one.
 * The helpers edit settings and inputs in place, so both may be partly changed after a failure.
 * Quality, quantizer and scaling defaults go to the first input alone.
 */
#include "avif/ovoenc/settings_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "avif/io/cpu_count.h"
#include "avif/ovoenc/write_avif.h"
#include "platform/file_status.h"

namespace {

constexpr const char* kStdinWithOtherInputs =
    "ERROR: there cannot be any other input if --stdin is specified\n";
constexpr const char* kTrailingOptions =
    "WARNING: Trailing options with update suffix has no effect. Place them before the input you "
    "intend to apply to.\n";

// The major version in the codec version text, e.g. "svt [enc]:v4.2.0" gives 4; -1 when absent.
int EncoderMajorVersion(const char* codecName) {
  // avifCodecVersions writes into a char[256], so this buffer must not shrink.
  char versions[256] = {};
  avifCodecVersions(versions);
  const std::string needle = std::string(codecName) + " [enc]:";
  const char* found = strstr(versions, needle.c_str());
  if (found == nullptr) return -1;
  found += needle.size();
  // Without this skip atoi would stop at the 'v' and return 0. It also stops at the first dot,
  // which drops the minor version.
  if (*found == 'v') ++found;
  return atoi(found);
}

bool CheckLosslessOptions(avifSettings* s) {
  // 422 and 420 would throw chroma samples away. NONE passes, since it leaves the format to the
  // automatic choice.
  if (s->requestedFormat != AVIF_PIXEL_FORMAT_NONE &&
      s->requestedFormat != AVIF_PIXEL_FORMAT_YUV444 &&
      s->requestedFormat != AVIF_PIXEL_FORMAT_YUV400) {
    fprintf(stderr,
            "When set, the pixel format can only be 444 in lossless mode. 400 also works if the "
            "input is grayscale.\n");
    return false;
  }
  // For the automatic choice this names the encoder the library would pick, so the codec limits
  // below apply without an explicit codec too. A null name, when there is no encoder, skips them.
  const char* codec = avifCodecName(s->codecChoice, AVIF_CODEC_FLAG_CAN_ENCODE);
  if (codec != nullptr && strcmp(codec, "rav1e") == 0) {
    fprintf(stderr, "ERROR: rav1e does not support lossless encoding yet.\n");
    return false;
  }
  if (codec != nullptr && strcmp(codec, "svt") == 0) {
    const int major = EncoderMajorVersion("svt");
    // A version that could not be found is -1 and is refused here as well.
    if (major < 3) {
      fprintf(stderr,
              "SVT-AV1 lossless support was added in version 3.0.0, current major version is only "
              "%d\n",
              major);
      return false;
    }
  }
  if (s->yuvRange != AVIF_RANGE_FULL) {
    fprintf(stderr, "Range has to be full in lossless mode.\n");
    return false;
  }
  if (s->cicpExplicitlySet) {
    if (s->matrixCoefficients != AVIF_MATRIX_COEFFICIENTS_IDENTITY &&
        s->matrixCoefficients != AVIF_MATRIX_COEFFICIENTS_YCGCO_RE &&
        s->matrixCoefficients != AVIF_MATRIX_COEFFICIENTS_YCGCO_RO) {
      fprintf(stderr,
              "Matrix coefficients have to be identity, YCgCo-Re, or YCgCo-Ro in lossless mode.\n");
      return false;
    }
  } else {
    // Converting RGB with the default BT.601 matrix rounds the samples; identity stores them as
    // they are.
    s->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
  }
  if (s->progressive) {
    fprintf(stderr, "Automatic layered encoding is unsupported in lossless mode.\n");
  }
  // Lossless mode pins every quantizer to 0, so no quality the search could try changes a byte.
  if (s->targetSize >= 0) {
    fprintf(stderr,
            "ERROR: --target-size cannot be used with --lossless: a lossless encoding has only "
            "one size.\n");
    return false;
  }
  return true;
}

// With no output name and at least two inputs, the last input becomes the output: "a.png out.avif"
// leaves a.png as the one input. A lone input is left in place with the output name still null,
// which avifFinalizeSettings then reports.
bool PickOutput(avifSettings* s, std::vector<avifInputFile>* inputs) {
  if (s->outputFilename != nullptr || inputs->size() <= 1) return true;
  const avifInputFile& last = inputs->back();
  if (last.filename == nullptr) {
    fprintf(stderr, "%s", inputs->front().filename == nullptr ? kStdinWithOtherInputs
                                                               : "ERROR: no output specified\n");
    return false;
  }
  if (!avifInputFileSettingsIsEmpty(last.settings)) fprintf(stderr, "%s", kTrailingOptions);
  // The name is a plain pointer and outlives the popped entry. The reference `last` does not, so
  // it must not be used after pop_back.
  s->outputFilename = last.filename;
  inputs->pop_back();
  return true;
}

// inputCount must be taken after the output name has left the list. Layered is tested first and
// wins over progressive: three layered inputs give three layers, while progressive makes two
// layers out of a single input.
bool CheckLayers(avifSettings* s, size_t inputCount) {
  if (s->layered) {
    s->layers = static_cast<int>(inputCount);
    if (s->layers < 2 || s->layers > AVIF_MAX_AV1_LAYER_COUNT) {
      fprintf(stderr, "Encoding layered AVIF required 2 to %d inputs, but got %d.\n",
              AVIF_MAX_AV1_LAYER_COUNT, s->layers);
      return false;
    }
  } else if (s->progressive) {
    if (inputCount != 1) {
      fprintf(stderr, "ERROR: --progressive only supports one input.\n");
      return false;
    }
    s->layers = 2;
  } else {
    s->layers = 1;
  }
  if (s->layers > 1 && s->gridEnabled) {
    fprintf(stderr, "Layered grid image unimplemented in ovoenc.\n");
    return false;
  }
  return true;
}

// Quantizer bounds of one plane kind (colour or alpha) of the first input, and the quality they
// stand for.
bool ResolveQuantizerPair(avifOptionalSetting<int>* minQuantizer,
                          avifOptionalSetting<int>* maxQuantizer, const char* minName,
                          const char* maxName, const char* qualityName, const char* inputName,
                          bool* hasPair, int* equivalentQuality) {
  if (minQuantizer->set != maxQuantizer->set) {
    fprintf(stderr,
            "ERROR: %s and %s must be either both specified or both unspecified for input %s.\n",
            minName, maxName, inputName);
    return false;
  }
  *hasPair = minQuantizer->set != 0;
  // *equivalentQuality is written only when there is a pair, so the caller has to initialise it
  // and look at *hasPair first.
  if (*hasPair) {
    *equivalentQuality = avifQualityFromQuantizers(minQuantizer->value, maxQuantizer->value);
    fprintf(stderr,
            "WARNING: %s and %s are deprecated, please use %s 0..100 instead. %s %d %s %d is "
            "equivalent to %s %d\n",
            minName, maxName, qualityName, minName, minQuantizer->value, maxName,
            maxQuantizer->value, qualityName, *equivalentQuality);
  }
  return true;
}

// Expects the checks in CheckInputSettings to have passed for this input, because the lossless
// branch overwrites qualities and quantizers without looking at them.
bool FillFirstInputDefaults(const avifSettings& s, avifInputFile* first) {
  avifInputFileSettings& f = first->settings;
  const char* name = avifInputFileName(*first);
  bool colorPair = false;
  bool alphaPair = false;
  int colorEquivalent = 0;
  int alphaEquivalent = 0;
  if (!ResolveQuantizerPair(&f.minQuantizer, &f.maxQuantizer, "--min", "--max", "-q", name,
                            &colorPair, &colorEquivalent) ||
      !ResolveQuantizerPair(&f.minQuantizerAlpha, &f.maxQuantizerAlpha, "--minalpha",
                            "--maxalpha", "--qalpha", name, &alphaPair, &alphaEquivalent)) {
    return false;
  }
  // Explicit tile counts have already made CheckInputSettings set autoTiling to 0, so automatic
  // tiling becomes the default only when no tiling option was given.
  if (!f.autoTiling.set) f.autoTiling = {1, 1};
  if (!f.tileRowsLog2.set) f.tileRowsLog2 = {0, 1};
  if (!f.tileColsLog2.set) f.tileColsLog2 = {0, 1};

  if (s.lossless) {
    f.quality = {AVIF_QUALITY_LOSSLESS, 1};
    f.qualityAlpha = {AVIF_QUALITY_LOSSLESS, 1};
    f.minQuantizer = f.maxQuantizer = {AVIF_QUANTIZER_LOSSLESS, 1};
    f.minQuantizerAlpha = f.maxQuantizerAlpha = {AVIF_QUANTIZER_LOSSLESS, 1};
  } else {
    // A given quality wins over the quantizer pair. Without one, a pair of 10 and 20 yields 76,
    // and no pair yields 60.
    if (!f.quality.set) f.quality = {colorPair ? colorEquivalent : 60, 1};
    if (!colorPair) {
      f.minQuantizer = {AVIF_QUANTIZER_BEST_QUALITY, 1};
      f.maxQuantizer = {AVIF_QUANTIZER_WORST_QUALITY, 1};
    }
    // Must come after the colour step, since alpha may inherit the colour quality that was just
    // settled.
    if (!f.qualityAlpha.set) f.qualityAlpha = {alphaPair ? alphaEquivalent : f.quality.value, 1};
    if (!alphaPair) {
      f.minQuantizerAlpha = {AVIF_QUANTIZER_BEST_QUALITY, 1};
      f.maxQuantizerAlpha = {AVIF_QUANTIZER_WORST_QUALITY, 1};
    }
  }
  if (!f.scalingMode.set) f.scalingMode = {{{1, 1}, {1, 1}}, 1};
  return true;
}

bool CheckInputSettings(const avifSettings& s, std::vector<avifInputFile>* inputs) {
  for (size_t i = 0; i < inputs->size(); ++i) {
    avifInputFileSettings& f = (*inputs)[i].settings;
    if (f.autoTiling.set && f.autoTiling.value) {
      if (f.tileRowsLog2.set || f.tileColsLog2.set) {
        fprintf(stderr,
                "ERROR: --autotiling is specified but --tilerowslog2 or --tilecolslog2 is also "
                "specified for current input.\n");
        return false;
      }
      // The zeros carry the set flag so that avifInputFileSettingsMerge replaces tile counts
      // already in the base; unset fields would leave the old counts there.
      f.tileRowsLog2 = {0, 1};
      f.tileColsLog2 = {0, 1};
    } else if (f.tileRowsLog2.set || f.tileColsLog2.set) {
      // Likewise set explicitly, so that merging these tile counts over a base with automatic
      // tiling turns it off.
      f.autoTiling = {0, 1};
    }
    // The search in avifEncodeWithTargetSize starts from the same minimum of 10 in progressive
    // mode, so change both together.
    if (!s.lossless && s.progressive && f.quality.set && f.quality.value < 10) {
      fprintf(stderr, "ERROR: --qcolor must be at least %d when using --progressive.\n", 10);
      return false;
    }
    if (s.lossless) {
      if ((f.quality.set && f.quality.value != AVIF_QUALITY_LOSSLESS) ||
          (f.qualityAlpha.set && f.qualityAlpha.value != AVIF_QUALITY_LOSSLESS)) {
        fprintf(stderr, "ERROR: Quality cannot be set in lossless mode, except to %d.\n",
                AVIF_QUALITY_LOSSLESS);
        return false;
      }
      const avifOptionalSetting<int>* quantizers[] = {&f.minQuantizer, &f.maxQuantizer,
                                                      &f.minQuantizerAlpha, &f.maxQuantizerAlpha};
      for (const avifOptionalSetting<int>* q : quantizers) {
        if (q->set && q->value != AVIF_QUANTIZER_LOSSLESS) {
          fprintf(stderr, "ERROR: Quantizers cannot be set in lossless mode, except to %d.\n",
                  AVIF_QUANTIZER_LOSSLESS);
          return false;
        }
      }
    }
    // Has to follow the checks above. Filled in earlier, the default tile counts would look like a
    // conflict with --autotiling, and the lossless values would hide a conflicting quality before
    // it could be refused.
    if (i == 0 && !FillFirstInputDefaults(s, &(*inputs)[0])) return false;
  }
  return true;
}

}  // namespace

// Averages the pair, then maps quantizers 0..63 onto qualities 100..0; adding 31 rounds to the
// nearest. For 10 and 20 the average is 15, and (48 * 100 + 31) / 63 gives 76.
int avifQualityFromQuantizers(int minQuantizer, int maxQuantizer) {
  const int quantizer = (minQuantizer + maxQuantizer) / 2;
  return ((63 - quantizer) * 100 + 31) / 63;
}

// Call it once per run: the defaults it fills in carry set flags, so a second call would take them
// for the user's own constraints.
avifRunOutcome avifFinalizeSettings(avifSettings* s, std::vector<avifInputFile>* inputs,
                                    const avifInputFileSettings& pendingSettings) {
  const avifRunOutcome failure = avifRunOutcome::kFailure;

  // Only what the command line said counts as a constraint for the target-size search, not the
  // copies and defaults filled in below.
  if (!inputs->empty()) {
    s->qualityIsConstrained = (*inputs)[0].settings.quality.set != 0;
    s->qualityAlphaIsConstrained = (*inputs)[0].settings.qualityAlpha.set != 0;
  }
  // An alpha quality defaults to the colour quality, up to the first input that has its own.
  for (avifInputFile& input : *inputs) {
    // With qualities 50 and 70 and an alpha quality of 40 on the second input, the first gets
    // alpha 50 and the loop stops. A third input then keeps its alpha unset, so the 40 is not
    // replaced.
    if (input.settings.qualityAlpha.set) break;
    // The set flag is copied too, so an input without a colour quality keeps its alpha quality
    // unset.
    input.settings.qualityAlpha = input.settings.quality;
  }
  if (s->jobs == -1) s->jobs = avifQueryCPUCount();
  if (s->lossless && !CheckLosslessOptions(s)) return failure;
  // The checks below need a list without the output name: standard input plus an output name is
  // two entries before this call and one after it.
  if (!PickOutput(s, inputs)) return failure;

  if (inputs->empty()) {
    fprintf(stderr, "ERROR: no input specified\n");
    return failure;
  }
  if (inputs->front().filename == nullptr && inputs->size() > 1) {
    fprintf(stderr, "%s", kStdinWithOtherInputs);
    return failure;
  }
  if (s->outputFilename == nullptr) {
    fprintf(stderr, "ERROR: no output specified\n");
    return failure;
  }
  if (s->noOverwrite && avifOutputFileExists(s->outputFilename)) {
    fprintf(stderr, "ERROR: output file %s already exists and --no-overwrite was specified\n",
            s->outputFilename);
    return failure;
  }
  // Must happen before the first read, because text mode on Windows would translate line endings
  // inside the image data.
  if (inputs->front().filename == nullptr) lumra::platform::SetBinaryMode(stdin);
  if (!avifInputFileSettingsIsEmpty(pendingSettings)) fprintf(stderr, "%s", kTrailingOptions);

  if (!CheckLayers(s, inputs->size())) return failure;
  if (!CheckInputSettings(*s, inputs)) return failure;
  return avifRunOutcome::kContinue;
}
