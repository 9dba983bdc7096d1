/*
 * Gets the images ready for encoding: reads the first one, completes its properties from the
 * command line and, for a grid, collects the other cells. Colour settings go into the empty image
 * before the read, because they steer the conversion; overrides follow after it, because they
 * replace what the file contained or depend on the image size. Timing taken from the source goes
 * back into the settings, everything else into the prepared record. That record holds cells twice,
 * as plain pointers for the encoder and as owners that keep them alive.
 */
#include "avif/ovoenc/prepare_image.h"

#include <cstdio>

#include "avif/io/dump.h"
#include "avif/io/grid.h"

namespace {

// Takes the reason and the number of the new matrix. It is used both before the read, for a format
// the user asked for, and after it, for one that the input brought.
constexpr const char* kIdentityWhen400 =
    "WARNING: matrixCoefficients may not be set to identity (0) when %s. Resetting MC to defaults "
    "(%d).\n";

// An empty override leaves what the reader found. The first failure skips the remaining steps, so
// one message at the end covers all three.
bool ApplyMetadataOverrides(const avifSettings& s, avifImage* image) {
  avifResult result = AVIF_RESULT_OK;
  if (s.iccOverride->size > 0) {
    result = avifImageSetProfileICC(image, s.iccOverride->data, s.iccOverride->size);
  }
  if (result == AVIF_RESULT_OK && s.exifOverride->size > 0) {
    result = avifImageSetMetadataExif(image, s.exifOverride->data, s.exifOverride->size);
  }
  if (result == AVIF_RESULT_OK && s.xmpOverride->size > 0) {
    result = avifImageSetMetadataXMP(image, s.xmpOverride->data, s.xmpOverride->size);
  }
  if (result != AVIF_RESULT_OK) {
    fprintf(stderr, "Error when setting overridden metadata: out of memory.\n");
    return false;
  }
  return true;
}

// Needs the image size for the crop and clap checks, so it can only run after the read.
bool ApplyTransformOverrides(const avifSettings& s, avifImage* image) {
  if (s.paspGiven) {
    image->transformFlags |= AVIF_TRANSFORM_PASP;
    image->pasp.hSpacing = s.paspValues[0];
    image->pasp.vSpacing = s.paspValues[1];
  }
  avifDiagnostics diag = {};
  // A crop wins over a clap when both are given. Example: crop 0,0,50,100 of a 100x100 image
  // becomes width 50, height 100 and a horizontal offset of -25, because the centre of the crop
  // lies at 25 and that of the image at 50.
  if (s.cropGiven) {
    const avifCropRect rect = {s.cropValues[0], s.cropValues[1], s.cropValues[2], s.cropValues[3]};
    if (!avifCleanApertureBoxFromCropRect(&image->clap, &rect, image->width, image->height,
                                          &diag)) {
      fprintf(stderr,
              "ERROR: Impossible crop rect: imageSize:[%ux%u], cropRect:[%u,%u, %ux%u] - %s\n",
              image->width, image->height, rect.x, rect.y, rect.width, rect.height, diag.error);
      return false;
    }
  } else if (s.clapGiven) {
    const uint32_t* v = s.clapValues;
    image->clap = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
  }
  // The rectangle computed here is not used; the conversion serves as the check. It rejects a box
  // with a zero denominator or one that reaches outside the image.
  if (s.cropGiven || s.clapGiven) {
    image->transformFlags |= AVIF_TRANSFORM_CLAP;
    avifCropRect rect;
    if (!avifCropRectFromCleanApertureBox(&rect, &image->clap, image->width, image->height,
                                          &diag)) {
      // The fields are unsigned but hold signed numbers. An offset of -25 is stored as 4294967271,
      // and the casts below print it as -25 again.
      const avifCleanApertureBox& c = image->clap;
      fprintf(stderr,
              "ERROR: Invalid clap: width:[%d / %d], height:[%d / %d], horizOff:[%d / %d], "
              "vertOff:[%d / %d] - %s\n",
              static_cast<int32_t>(c.widthN), static_cast<int32_t>(c.widthD),
              static_cast<int32_t>(c.heightN), static_cast<int32_t>(c.heightD),
              static_cast<int32_t>(c.horizOffN), static_cast<int32_t>(c.horizOffD),
              static_cast<int32_t>(c.vertOffN), static_cast<int32_t>(c.vertOffD), diag.error);
      return false;
    }
  }
  // Needs a marker of its own for "not given", because 0 is a valid angle and a valid axis:
  // `--irot 0` still adds the property.
  if (s.irotAngle != kAvifTransformNotGiven) {
    image->transformFlags |= AVIF_TRANSFORM_IROT;
    image->irot.angle = s.irotAngle;
  }
  if (s.imirAxis != kAvifTransformNotGiven) {
    image->transformFlags |= AVIF_TRANSFORM_IMIR;
    image->imir.axis = s.imirAxis;
  }
  if (s.clliGiven) {
    image->clli.maxCLL = s.clliMaxCLL;
    image->clli.maxPALL = s.clliMaxPALL;
  }
  return true;
}

bool HasAlpha(const avifImage& image) { return image.alphaPlane != nullptr && image.alphaRowBytes > 0; }

// Warns about every setting that keeps the output from being lossless; true when none did.
bool RunLosslessDiagnostics(const avifSettings& s, const avifInputFileSettings& first,
                            const avifImage& image, const avifInputImageInfo& info) {
  // No check returns early, so one run can print several warnings and the user sees all the
  // settings to change at once.
  bool lossless = true;
  // Without `--lossless` the caller gets here only if the quality is already lossless, so this
  // warning is tied to the explicit option.
  if (s.lossless && first.quality.value != AVIF_QUALITY_LOSSLESS) {
    fprintf(stderr,
            "WARNING: [--lossless] Color quality (-q or --qcolor) not set to %d. Color output "
            "might not be lossless.\n",
            AVIF_QUALITY_LOSSLESS);
    lossless = false;
  }
  if (HasAlpha(image) && first.qualityAlpha.value != AVIF_QUALITY_LOSSLESS) {
    fprintf(stderr,
            "WARNING: [--lossless] Alpha present and alpha quality (--qalpha) not set to %d. Alpha "
            "output might not be lossless.\n",
            AVIF_QUALITY_LOSSLESS);
    lossless = false;
  }
  // Identity demands equal depths in both directions: 8-bit input stored as 10-bit warns here.
  // With another matrix only a loss of bits counts, so 8 to 10 passes and 16 to 12 warns in the
  // branch below.
  if (image.matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_IDENTITY &&
      image.depth != info.sourceDepth) {
    fprintf(stderr,
            "WARNING: [--lossless] Identity matrix is used but input depth (%d) does not match "
            "output depth (%d). Output might not be lossless.\n",
            static_cast<int>(info.sourceDepth), static_cast<int>(image.depth));
    lossless = false;
  } else if (info.sourceDepth > image.depth) {
    // Whatever the matrix: samples stored with fewer bits than they came with are rounded.
    fprintf(stderr,
            "WARNING: [--lossless] Input depth (%d) is greater than output depth (%d). Output "
            "might not be lossless.\n",
            static_cast<int>(info.sourceDepth), static_cast<int>(image.depth));
    lossless = false;
  }
  // Y4M samples are YUV already and are not converted, so the checks on the conversion apply to
  // JPEG and PNG alone. 4:0:0 passes the format and matrix checks, having no chroma to lose.
  if (info.sourceIsRGB) {
    if (image.yuvFormat != AVIF_PIXEL_FORMAT_YUV444 && image.yuvFormat != AVIF_PIXEL_FORMAT_YUV400) {
      fprintf(stderr,
              "WARNING: [--lossless] Input data was RGB and YUV subsampling (-y) isn't YUV444 or "
              "YUV400. Output might not be lossless.\n");
      lossless = false;
    }
    // Limited range has fewer code values: 8-bit luma keeps only 16 to 235, so 256 input levels
    // would have to share 220.
    if (image.yuvRange != AVIF_RANGE_FULL) {
      fprintf(stderr,
              "WARNING: [--lossless] Input data was RGB and output range (-r) isn't full. Output "
              "might not be lossless.\n");
      lossless = false;
    }
    // Besides identity, only the two reversible YCgCo variants map integers back exactly. They pay
    // for it with extra depth: YCgCo-Re needs 10-bit samples for 8-bit RGB.
    if (image.matrixCoefficients != AVIF_MATRIX_COEFFICIENTS_IDENTITY &&
        image.matrixCoefficients != AVIF_MATRIX_COEFFICIENTS_YCGCO_RE &&
        image.matrixCoefficients != AVIF_MATRIX_COEFFICIENTS_YCGCO_RO &&
        image.yuvFormat != AVIF_PIXEL_FORMAT_YUV400) {
      fprintf(stderr,
              "WARNING: [--lossless] Input data was RGB and matrixCoefficients isn't set to "
              "identity (--cicp x/x/0) or YCgCo-Re/Ro (--cicp x/x/16 or x/x/17); Output might not "
              "be lossless.\n");
      lossless = false;
    }
  }
  return lossless;
}

void SetRunTiming(avifSettings* s, const avifSourceTiming& sourceTiming) {
  if (s->durationGiven) {
    if (s->timescale == 0) s->timescale = 30;
  } else if (s->timescale != 0) {
    s->defaultDuration = 1;
  } else if (sourceTiming.duration != 0 && sourceTiming.timescale != 0) {
    s->defaultDuration = sourceTiming.duration;
    s->timescale = sourceTiming.timescale;
  } else {
    s->defaultDuration = 1;
    s->timescale = 30;
  }
}

bool GatherGridCells(const avifSettings& s, avifInput* input, avifPreparedImages* prepared) {
  const uint32_t cellCount = s.gridCols * s.gridRows;
  printf("Preparing to encode a %ux%u grid (%u cells)...\n", s.gridCols, s.gridRows, cellCount);
  prepared->gridCells.assign(cellCount, nullptr);
  // Cell 0 is the first image, which stays owned by firstImage; ownedCells receives only the cells
  // made below.
  prepared->gridCells[0] = prepared->firstImage.get();
  const avifInputFile* firstFile = prepared->firstInfo.file;

  // Ends only through the returns inside. For a 2x2 grid, k = 1 to 3 load a cell each, and k = 4
  // ends the loop, with a warning if yet another image waits. With three inputs, k = 3 finds no
  // image and is not 4, which is the error case.
  for (uint32_t k = 1;; ++k) {
    if (!input->HasImage(static_cast<int>(k))) {
      if (k == 1) {
        printf("Single image input for a grid image. Attempting to split into %u cells...\n",
               cellCount);
        // The split fills every slot, cell 0 included, so the pointer to the whole image is
        // replaced by one to its first part.
        if (!avifImageSplitGrid(prepared->firstImage.get(), s.gridCols, s.gridRows,
                                prepared->gridCells.data())) {
          return false;
        }
        // The split hands over plain pointers; from here on the record owns them.
        for (avifImage* cell : prepared->gridCells) prepared->ownedCells.emplace_back(cell);
      } else if (k != cellCount) {
        fprintf(stderr,
                "ERROR: Not enough input files for grid image! (expecting %u, or a single image "
                "to be split)\n",
                cellCount);
        return false;
      }
      return true;
    }
    if (k == 1) printf("Loading additional cells for grid image (%u cells)...\n", cellCount);
    if (k == cellCount) {
      fprintf(stderr,
              "WARNING: [--grid] More than %u images were supplied for this %ux%u grid. The rest "
              "will be ignored.\n",
              cellCount, s.gridCols, s.gridRows);
      return true;
    }
    // Further frames of the first input share its settings; any other input brings its own.
    const avifInputFile* file = input->FileOfImage(static_cast<int>(k));
    // Comparing addresses is enough, because both pointers refer to entries of the same file list.
    if (file != nullptr && file != firstFile && !avifInputFileSettingsIsEmpty(file->settings)) {
      fprintf(stderr, "ERROR: Grid image cannot use different settings for each cell.\n");
      return false;
    }
    // Starts from the colour settings the first image ended up with, not from the command line.
    // The reduced read flags then keep the file from changing primaries and transfer, so the cells
    // match.
    avif::ImagePtr cell = avifCreateImageLike(*prepared->firstImage);
    if (cell == nullptr) {
      fprintf(stderr, "ERROR: Out of memory\n");
      return false;
    }
    if (!input->ReadImage(static_cast<int>(k), avifReducedReadFlags(), cell.get(), nullptr)) {
      return false;
    }
    // The plain pointer is taken before the move, which passes on ownership but leaves the image
    // at its address.
    prepared->gridCells[k] = cell.get();
    prepared->ownedCells.push_back(std::move(cell));
  }
}

void PrintToBeWritten(bool lossless) {
  printf("AVIF to be written:%s\n", lossless ? " (Lossless)" : " (Lossy)");
}

}  // namespace

// Copies only the colour settings a reader takes as input, neither size nor pixels nor metadata.
// Returns null when memory runs out, which the caller has to check.
avif::ImagePtr avifCreateImageLike(const avifImage& first) {
  avif::ImagePtr image(avifImageCreateEmpty());
  if (image == nullptr) return image;
  image->colorPrimaries = first.colorPrimaries;
  image->transferCharacteristics = first.transferCharacteristics;
  image->matrixCoefficients = first.matrixCoefficients;
  image->yuvRange = first.yuvRange;
  image->alphaPremultiplied = first.alphaPremultiplied;
  return image;
}

// Writes timing back into the settings, so it has to run before encoding. After a false return the
// record may be partly filled and is not meant for use.
bool avifPrepareImages(avifSettings* settings, avifInput* input, avifPreparedImages* prepared) {
  avifSettings& s = *settings;
  prepared->firstImage.reset(avifImageCreateEmpty());
  avifImage* image = prepared->firstImage.get();
  if (image == nullptr) {
    fprintf(stderr, "ERROR: Out of memory\n");
    return false;
  }
  // The readers take these as input (they decide between copying JPEG planes and converting RGB).
  image->colorPrimaries = s.colorPrimaries;
  image->transferCharacteristics = s.transferCharacteristics;
  image->matrixCoefficients = s.matrixCoefficients;
  image->yuvRange = s.yuvRange;
  image->alphaPremultiplied = s.premultiplyAlpha ? AVIF_TRUE : AVIF_FALSE;
  // Identity stores the RGB samples themselves in the three planes, which leaves no chroma to
  // subsample or drop. Resetting it before the read makes the conversion use BT.601 from the
  // start. The user is told only if the matrix was an explicit choice.
  if (image->matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_IDENTITY &&
      (s.requestedFormat == AVIF_PIXEL_FORMAT_YUV422 ||
       s.requestedFormat == AVIF_PIXEL_FORMAT_YUV420 ||
       s.requestedFormat == AVIF_PIXEL_FORMAT_YUV400)) {
    image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
    if (s.cicpExplicitlySet) {
      printf(kIdentityWhen400,
             s.requestedFormat == AVIF_PIXEL_FORMAT_YUV400 ? "encoding 4:0:0" : "subsampling",
             AVIF_MATRIX_COEFFICIENTS_BT601);
    }
  }

  avifReadFlags flags;
  flags.ignoreColorProfile = s.ignoreICC;
  flags.ignoreExif = s.ignoreExif;
  flags.ignoreXMP = s.ignoreXMP;
  // Values given with `--cicp` win over those embedded in the file.
  flags.allowChangingCicp = !s.cicpExplicitlySet;
  flags.ignoreGainMap = true;  // no reader produces one; the flag only spares their memory
  if (!input->ReadImage(0, flags, image, &prepared->firstInfo)) return false;

  // The second look is needed because the format may be settled only by the read: `auto` turns a
  // grey PNG into 4:0:0, and a Y4M keeps its own format. With a single plane the matrix can still
  // be replaced; a subsampled image ends the run.
  if (image->matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_IDENTITY) {
    if (image->yuvFormat == AVIF_PIXEL_FORMAT_YUV400) {
      image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
      if (s.cicpExplicitlySet) printf(kIdentityWhen400, "encoding 4:0:0", AVIF_MATRIX_COEFFICIENTS_BT601);
    } else if (image->yuvFormat != AVIF_PIXEL_FORMAT_YUV444) {
      fprintf(stderr, "matrixCoefficients may not be set to identity (0) when subsampling.\n");
      return false;
    }
  }
  printf("Successfully loaded: %s\n", avifInputFileName(*prepared->firstInfo.file));

  SetRunTiming(settings, prepared->firstInfo.sourceTiming);
  // Comes before the colour defaults below, so a profile given with `--icc` already counts as
  // present there.
  if (!ApplyMetadataOverrides(s, image)) return false;
  // An image without any colour description is labelled as sRGB. A profile, an explicit `--cicp`
  // or just one specified value of the two prevents this, so partial information from the file is
  // not overwritten.
  if (image->icc.size == 0 && !s.cicpExplicitlySet &&
      image->colorPrimaries == AVIF_COLOR_PRIMARIES_UNSPECIFIED &&
      image->transferCharacteristics == AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED) {
    image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
    image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
  }
  if (!ApplyTransformOverrides(s, image)) return false;

  const avifInputFileSettings& first = prepared->firstInfo.file->settings;
  // Lossless quality without the option is treated as a wish for lossless output, but only if
  // alpha agrees: `-q 100 --qalpha 80` on an image with alpha does not count, while without alpha
  // the second value is irrelevant.
  const bool assumeLossless =
      !s.lossless && first.quality.value == AVIF_QUALITY_LOSSLESS &&
      (!HasAlpha(*image) || first.qualityAlpha.value == AVIF_QUALITY_LOSSLESS);
  if (s.lossless || assumeLossless) {
    if (assumeLossless) {
      printf("Quality set to %d, assuming --lossless to enable warnings on potential lossless "
             "issues.\n",
             AVIF_QUALITY_LOSSLESS);
    }
    // The result only selects the label printed below and the flag in the record; a warning does
    // not stop the run.
    prepared->lossless = RunLosslessDiagnostics(s, first, *image, prepared->firstInfo);
  }

  if (!s.gridEnabled) {
    PrintToBeWritten(prepared->lossless);
    avifImageDump(image, 0, 0,
                  s.layers > 1 ? AVIF_PROGRESSIVE_STATE_AVAILABLE
                               : AVIF_PROGRESSIVE_STATE_UNAVAILABLE);
    return true;
  }
  // Runs before the dump because a split replaces cell 0. The dump then describes one cell
  // together with the grid's columns and rows, not the undivided input.
  if (!GatherGridCells(s, input, prepared)) return false;
  PrintToBeWritten(prepared->lossless);
  avifImageDump(prepared->gridCells[0], s.gridCols, s.gridRows, AVIF_PROGRESSIVE_STATE_UNAVAILABLE);
  return true;
}
