/*
 * Runs one complete encode at fixed qualities, from a new encoder to the finished AVIF data.
 * RunPass copies the run settings to the encoder, applies the first input's own settings, adds the
 * first image or the grid, then adds the remaining images as sequence frames or as layers before
 * finishing. The encoder carries the state between these steps: a setting stays in force until a
 * later input changes it, so settings must be applied before the image they are meant for is
 * added. Failures print a message and return false up to the entry point, which clears the output.
 */
#include "avif/ovoenc/encode_pass.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <avif/avif_cxx.h>

#include "avif/io/dump.h"
#include "avif/ovoenc/prepare_image.h"

// The tests run from the top down, so each threshold is the lowest value of its label: 80 is High,
// 79 is Medium and 0 is Worst.
const char* avifQualityLabel(int quality) {
  if (quality >= AVIF_QUALITY_LOSSLESS) return "Lossless";
  if (quality >= 80) return "High";
  if (quality >= 50) return "Medium";
  if (quality >= 1) return "Low";
  return "Worst";
}

// Copies only the fields that were set, so the others keep what an earlier input gave them. If
// input 1 sets quality 60 and input 2 sets only tiling, input 2 is still encoded at 60. A null
// settings pointer changes nothing and succeeds.
bool avifEncodeUpdateEncoderSettings(avifEncoder* encoder, const avifInputFileSettings* settings) {
  if (settings == nullptr) return true;
  const avifInputFileSettings& s = *settings;
  if (s.quality.set) encoder->quality = s.quality.value;
  if (s.qualityAlpha.set) encoder->qualityAlpha = s.qualityAlpha.value;
  if (s.minQuantizer.set) encoder->minQuantizer = s.minQuantizer.value;
  if (s.maxQuantizer.set) encoder->maxQuantizer = s.maxQuantizer.value;
  if (s.minQuantizerAlpha.set) encoder->minQuantizerAlpha = s.minQuantizerAlpha.value;
  if (s.maxQuantizerAlpha.set) encoder->maxQuantizerAlpha = s.maxQuantizerAlpha.value;
  if (s.tileRowsLog2.set) encoder->tileRowsLog2 = s.tileRowsLog2.value;
  if (s.tileColsLog2.set) encoder->tileColsLog2 = s.tileColsLog2.value;
  if (s.autoTiling.set) encoder->autoTiling = s.autoTiling.value ? AVIF_TRUE : AVIF_FALSE;
  if (s.scalingMode.set) encoder->scalingMode = s.scalingMode.value;
  // Applied in the order of the entries, stopping at the first one refused; fields and options
  // already applied stay changed.
  for (const ovoCodecSpecificOption& option : s.codecSpecificOptions.entries) {
    if (avifEncoderSetCodecSpecificOption(encoder, option.key.c_str(), option.value.c_str()) !=
        AVIF_RESULT_OK) {
      fprintf(stderr, "ERROR: Failed to set codec specific option: %s = %s\n", option.key.c_str(),
              option.value.c_str());
      return false;
    }
  }
  return true;
}

// Checks that another image can share an encode with the first one. It stops at the first
// difference and prints both values; kind and name serve only the message.
bool avifEncoderVerifyImageCompatibility(const avifImage* first, const avifImage* other,
                                         const char* kind, const char* name) {
  if (first->width != other->width || first->height != other->height) {
    fprintf(stderr, "ERROR: Image %s dimensions mismatch, [%ux%u] vs [%ux%u]: %s\n", kind,
            first->width, first->height, other->width, other->height, name);
    return false;
  }
  if (first->depth != other->depth) {
    fprintf(stderr, "ERROR: Image %s depth mismatch, [%u] vs [%u]: %s\n", kind, first->depth,
            other->depth, name);
    return false;
  }
  if (first->colorPrimaries != other->colorPrimaries ||
      first->transferCharacteristics != other->transferCharacteristics ||
      first->matrixCoefficients != other->matrixCoefficients) {
    fprintf(stderr, "ERROR: Image %s CICP mismatch, [%u/%u/%u] vs [%u/%u/%u]: %s\n", kind,
            first->colorPrimaries, first->transferCharacteristics, first->matrixCoefficients,
            other->colorPrimaries, other->transferCharacteristics, other->matrixCoefficients,
            name);
    return false;
  }
  if (first->yuvRange != other->yuvRange) {
    fprintf(stderr, "ERROR: Image %s range mismatch, [%s] vs [%s]: %s\n", kind,
            first->yuvRange == AVIF_RANGE_FULL ? "Full" : "Limited",
            other->yuvRange == AVIF_RANGE_FULL ? "Full" : "Limited", name);
    return false;
  }
  return true;
}

namespace {

std::string TilingText(const avifEncoder& encoder) {
  // With automatic tiling libavif ignores the two log2 values, so printing them would mislead.
  if (encoder.autoTiling) return "automatic tiling";
  // The fixed text takes 32 characters and two ints at most 11 each, so 64 bytes are enough.
  char text[64];
  snprintf(text, sizeof(text), "tileRowsLog2 [%d], tileColsLog2 [%d]", encoder.tileRowsLog2,
           encoder.tileColsLog2);
  return text;
}

// Reads the qualities and tiling from the encoder, so it has to be called after the input's
// settings are applied in order to show the values in use.
void PrintFrameLine(const avifEncoder& encoder, int index, uint64_t duration, const char* name) {
  printf(" * Encoding frame %d [%llu/%llu ts] color quality [%d (%s)], alpha quality [%d (%s)], "
         "%s: %s\n",
         index, static_cast<unsigned long long>(duration),
         static_cast<unsigned long long>(encoder.timescale), encoder.quality,
         avifQualityLabel(encoder.quality), encoder.qualityAlpha,
         avifQualityLabel(encoder.qualityAlpha), TilingText(encoder).c_str(), name);
}

void PrintLayerLine(const avifEncoder& encoder, int layer) {
  printf(" * Encoding layer %d: color quality [%d (%s)], alpha quality [%d (%s)]\n", layer,
         encoder.quality, avifQualityLabel(encoder.quality), encoder.qualityAlpha,
         avifQualityLabel(encoder.qualityAlpha));
}

// Sets the input's settings; the qualities the target-size search forces stay in force for the
// frames of the first input (its settings are the ones the search replaces).
bool ApplyInputSettings(avifEncoder* encoder, const avifSettings& s, const avifInputFile& file,
                        const avifInputFile& firstFile) {
  // The settings go first, because they would otherwise overwrite the forced qualities.
  if (!avifEncodeUpdateEncoderSettings(encoder, &file.settings)) return false;
  // Compares addresses, not contents, so firstFile must be the very object the input hands out; a
  // copy would never match. The match occurs when the first input has more than one frame.
  if (&file == &firstFile) {
    // -1 means that no quality is forced.
    if (s.overrideQuality != -1) encoder->quality = s.overrideQuality;
    if (s.overrideQualityAlpha != -1) encoder->qualityAlpha = s.overrideQualityAlpha;
  }
  return true;
}

// Maps the pair of depth and extension to a libavif recipe. The three supported pairs, 8+8, 12+4
// and 12+8 with 4 bits of overlap, each give 16 bits. An extension of 0 leaves the encoder's
// recipe untouched.
bool SelectSampleTransform(const avifSettings& s, avifEncoder* encoder) {
  if (s.depthExtension == 0) return true;
  if (s.requestedDepth == 8 && s.depthExtension == 8) {
    encoder->sampleTransformRecipe = AVIF_SAMPLE_TRANSFORM_BIT_DEPTH_EXTENSION_8B_8B;
  } else if (s.requestedDepth == 12 && s.depthExtension == 4) {
    encoder->sampleTransformRecipe = AVIF_SAMPLE_TRANSFORM_BIT_DEPTH_EXTENSION_12B_4B;
  } else if (s.requestedDepth == 12 && s.depthExtension == 8) {
    encoder->sampleTransformRecipe = AVIF_SAMPLE_TRANSFORM_BIT_DEPTH_EXTENSION_12B_8B_OVERLAP_4B;
  } else {
    fprintf(stderr, "ERROR: Unsupported bit depth extension scheme: %d + %d\n", s.requestedDepth,
            s.depthExtension);
    return false;
  }
  return true;
}

// True only for a real reduction: 1/2 counts, while 1/1 and 2/1 do not. Fractions with a zero or
// negative part do not count either.
bool IsDownscale(const avifFraction& f) { return f.n > 0 && f.d > 0 && f.n < f.d; }

// libaom aborts the whole process (a failed assertion) when asked to scale a still picture, so a
// scaled single image is refused up front.
bool CheckStillImageScaling(const avifEncoder& encoder) {
  // Asking for the name also resolves an automatic choice to the codec that would be used, so aom
  // is recognized even when the user named no codec.
  const char* codec = avifCodecName(encoder.codecChoice, AVIF_CODEC_FLAG_CAN_ENCODE);
  if (codec == nullptr || strcmp(codec, "aom") != 0) return true;
  // Reducing either direction is enough to be refused.
  if (!IsDownscale(encoder.scalingMode.horizontal) && !IsDownscale(encoder.scalingMode.vertical)) {
    return true;
  }
  fprintf(stderr,
          "ERROR: --scaling-mode %d/%d cannot be used for a single still image with aom; use it "
          "with --layered or an image sequence.\n",
          encoder.scalingMode.horizontal.n, encoder.scalingMode.horizontal.d);
  return false;
}

bool AddImage(avifEncoder* encoder, const avifImage* image, uint64_t duration,
              avifAddImageFlags flags) {
  const avifResult result = avifEncoderAddImage(encoder, image, duration, flags);
  if (result != AVIF_RESULT_OK) {
    fprintf(stderr, "ERROR: Failed to encode image: %s\n", avifResultToString(result));
    return false;
  }
  return true;
}

// A duration of 0 marks an input that was named before any --duration.
uint64_t DurationOf(const avifInputFile& file, const avifSettings& s) {
  return file.duration != 0 ? file.duration : s.defaultDuration;
}

// Every further image of a single-layer encode becomes the next frame of the sequence.
bool AddSequenceFrames(avifEncoder* encoder, const avifSettings& s, avifInput* input,
                       const avifInputFile& firstFile, const avifImage* firstImage) {
  // Starts at 1 because RunPass has already added image 0.
  for (int i = 1; input->HasImage(i); ++i) {
    // Each frame gets its own image, released at the end of the iteration.
    avif::ImagePtr frame = avifCreateImageLike(*firstImage);
    if (frame == nullptr) {
      fprintf(stderr, "ERROR: Out of memory\n");
      return false;
    }
    avifInputImageInfo info;
    if (!input->ReadImage(i, avifReducedReadFlags(), frame.get(), &info)) return false;
    const char* name = avifInputFileName(*info.file);
    // Compatibility is checked first, so a mismatched frame never changes the encoder's settings.
    if (!avifEncoderVerifyImageCompatibility(firstImage, frame.get(), "sequence", name) ||
        !ApplyInputSettings(encoder, s, *info.file, firstFile)) {
      return false;
    }
    const uint64_t duration = DurationOf(*info.file, s);
    PrintFrameLine(*encoder, i, duration, name);
    if (!AddImage(encoder, frame.get(), duration, AVIF_ADD_IMAGE_FLAG_NONE)) return false;
  }
  return true;
}

// Adds layers 1 and up; RunPass has already added layer 0. Progressive mode encodes the first
// image again at rising quality, while layered mode reads a new input for each layer.
bool AddLayers(avifEncoder* encoder, const avifSettings& s, avifInput* input,
               const avifImage* firstImage, int baseQuality) {
  // Progressive layers are all made from one picture, so a second image would have no use.
  if (s.progressive && input->HasImage(1)) {
    fprintf(stderr, "ERROR: Automatic layered encoding can only have one input image.\n");
    return false;
  }
  for (int layer = 1; layer < s.layers; ++layer) {
    avif::ImagePtr layerImage;
    const avifImage* image = firstImage;
    if (s.layered) {
      // Each layer is one whole input: a multi-frame input would hand its next frame to the next
      // layer.
      if (input->HasPendingFrames()) {
        fprintf(stderr, "ERROR: Layered encoding does not support input with multiple frames: %s.\n",
                avifInputFileName(*input->FileOfImage(layer)));
        return false;
      }
      layerImage = avifCreateImageLike(*firstImage);
      if (layerImage == nullptr) {
        fprintf(stderr, "ERROR: Out of memory\n");
        return false;
      }
      avifReadFlags flags = avifReducedReadFlags();
      // A layer may adapt its CICP when read, unless the user fixed the values with --cicp.
      flags.allowChangingCicp = !s.cicpExplicitlySet;
      avifInputImageInfo info;
      if (!input->ReadImage(layer, flags, layerImage.get(), &info)) return false;
      const char* name = avifInputFileName(*info.file);
      // Checked again after the read, since the last layer has no following round to catch its
      // extra frames.
      if (input->HasPendingFrames()) {
        fprintf(stderr, "ERROR: Layered encoding does not support input with multiple frames: %s.\n",
                name);
        return false;
      }
      if (!avifEncoderVerifyImageCompatibility(firstImage, layerImage.get(), "layer", name) ||
          !avifEncodeUpdateEncoderSettings(encoder, &info.file->settings)) {
        return false;
      }
      image = layerImage.get();
    } else {
      // Layer 0 was added at half size, so the scale must be set back to full for the layers that
      // follow.
      encoder->scalingMode = {{1, 1}, {1, 1}};
      const uint32_t base = static_cast<uint32_t>(baseQuality);
      const uint32_t last = static_cast<uint32_t>(s.layers - 1);
      // Quality rises in even steps and reaches the base at the last layer. With base 62 and 4
      // layers, last is 3: layer 1 gets 62 - 60*2/3 = 22, layer 2 gets 62 - 60*1/3 = 42 and layer
      // 3 gets 62.
      encoder->quality = static_cast<int>(base - (base - 2) * (last - layer) / last);
    }
    PrintLayerLine(*encoder, layer);
    if (!AddImage(encoder, image, s.defaultDuration, AVIF_ADD_IMAGE_FLAG_NONE)) return false;
  }
  return true;
}

bool RunPass(avifEncoder* encoder, const avifSettings& s, avifInput* input,
             const avifInputFile& firstFile, const avifImage* firstImage,
             const std::vector<avifImage*>& gridCells, avifOwnedRWData* output,
             avifEncodedSizes* sizes) {
  encoder->maxThreads = s.jobs;
  encoder->codecChoice = s.codecChoice;
  encoder->speed = s.speed;
  encoder->timescale = s.timescale;
  encoder->keyframeInterval = s.keyframeInterval;
  encoder->repetitionCount = s.repetitionCount;
  encoder->creationTime = s.creationTime;
  encoder->modificationTime = s.modificationTime;
  // libavif counts the layers beyond the first, so a plain image has 0.
  encoder->extraLayerCount = static_cast<uint32_t>(s.layers - 1);

  // Same order as in ApplyInputSettings: the input's settings first, then the forced qualities
  // over them.
  if (!avifEncodeUpdateEncoderSettings(encoder, &firstFile.settings)) return false;
  if (s.overrideQuality != -1) encoder->quality = s.overrideQuality;
  if (s.overrideQualityAlpha != -1) encoder->qualityAlpha = s.overrideQualityAlpha;
  if (!SelectSampleTransform(s, encoder)) return false;

  const char* codecName = avifCodecName(encoder->codecChoice, AVIF_CODEC_FLAG_CAN_ENCODE);
  char speed[16] = "default";
  if (encoder->speed != AVIF_SPEED_DEFAULT) snprintf(speed, sizeof(speed), "%d", encoder->speed);
  printf("Encoding with initial settings: codec '%s' speed [%s], color quality [%d (%s)], alpha "
         "quality [%d (%s)]%s, %s, %d worker thread(s), please wait...\n",
         codecName ? codecName : "none", speed, encoder->quality,
         avifQualityLabel(encoder->quality), encoder->qualityAlpha,
         avifQualityLabel(encoder->qualityAlpha), "", TilingText(*encoder).c_str(),
         encoder->maxThreads);

  // Base quality of the layers: what the search forced or the first input asked for.
  const int baseQuality = s.overrideQuality != -1 ? s.overrideQuality : firstFile.settings.quality.value;
  if (s.progressive) {
    // The first layer is a small, coarse preview.
    encoder->quality = 10;
    // Half the width and half the height, a quarter of the pixels. It replaces any scaling the
    // input asked for.
    encoder->scalingMode = {{1, 2}, {1, 2}};
  }
  if (s.layers > 1) PrintLayerLine(*encoder, 0);

  // A grid is one still picture, so it is added in a single call and no frames or layers follow.
  // gridCells must hold gridCols times gridRows images.
  if (s.gridEnabled) {
    if (!CheckStillImageScaling(*encoder)) return false;
    const avifResult result =
        avifEncoderAddImageGrid(encoder, s.gridCols, s.gridRows, gridCells.data(),
                                AVIF_ADD_IMAGE_FLAG_SINGLE);
    if (result != AVIF_RESULT_OK) {
      fprintf(stderr, "ERROR: Failed to encode image grid: %s\n", avifResultToString(result));
      return false;
    }
  } else {
    const uint64_t duration = DurationOf(firstFile, s);
    // This has to be known before the first image is added, because the flag telling the encoder
    // that it is a still picture goes with that call.
    const bool single = s.layers == 1 && !input->HasImage(1);
    if (single && !CheckStillImageScaling(*encoder)) return false;
    // The line for frame 0 is printed when more frames may follow: y4m on standard input can hold
    // several, and so can a list of files.
    if ((firstFile.filename == nullptr && s.inputFormat == AVIF_FILE_FORMAT_Y4M) ||
        (s.layers == 1 && input->FileCount() > 1)) {
      PrintFrameLine(*encoder, 0, duration, avifInputFileName(firstFile));
    }
    if (!AddImage(encoder, firstImage, duration,
                  single ? AVIF_ADD_IMAGE_FLAG_SINGLE : AVIF_ADD_IMAGE_FLAG_NONE)) {
      return false;
    }
    if (s.layers == 1) {
      if (!AddSequenceFrames(encoder, s, input, firstFile, firstImage)) return false;
    } else if (!AddLayers(encoder, s, input, firstImage, baseQuality)) {
      return false;
    }
  }

  // Needed even for a single image: this call flushes the codec and writes the file data into
  // output.
  const avifResult result = avifEncoderFinish(encoder, output->get());
  if (result != AVIF_RESULT_OK) {
    fprintf(stderr, "ERROR: Failed to finish encoding: %s\n", avifResultToString(result));
    return false;
  }
  // Read after the finish call, when the totals are complete. On failure sizes is left as it was.
  sizes->color = encoder->ioStats.colorOBUSize;
  sizes->alpha = encoder->ioStats.alphaOBUSize;
  return true;
}

}  // namespace

// Creates a new encoder for each call, so nothing from an earlier pass, such as other forced
// qualities, carries over. On failure the output is empty, never partly written.
bool avifEncodeImagesFixedQuality(const avifSettings& settings, avifInput* input,
                                  const avifInputFile& firstFile, const avifImage* firstImage,
                                  const std::vector<avifImage*>& gridCells,
                                  avifOwnedRWData* output, avifEncodedSizes* sizes) {
  output->reset();
  avif::EncoderPtr encoder(avifEncoderCreate());
  if (encoder == nullptr) {
    fprintf(stderr, "ERROR: Out of memory\n");
    return false;
  }
  if (!RunPass(encoder.get(), settings, input, firstFile, firstImage, gridCells, output, sizes)) {
    // The diagnostics belong to the encoder, so they are printed before it is released on return.
    avifDumpDiagnostics(&encoder->diag);
    output->reset();
    return false;
  }
  return true;
}
