/*
 * Rewrites an AVIF image so that its fully tone-mapped rendering is stored as the base. Run
 * decodes the input, puts the command-line overrides on the decoded image and its gain-map record,
 * settles depth and pixel format, and lets ChangeBase fill a new image for WriteGainMapAvif. The
 * overrides have to come first, because ChangeBase derives both the new base and the new alternate
 * from those fields.
 */
#include "apps/ovogain/swapbase_command.h"

#include <algorithm>
#include <utility>

#include <avif/avif_cxx.h>

#include "apps/ovogain/apply_gain_map.h"
#include "apps/ovogain/image_io.h"

namespace avif {

// Old values are read from `image`, which stays unchanged, and not from the half-rewritten
// `swapped`. The new base's properties are set before ApplyGainMapInto renders into it, and the
// record is turned round afterwards. After a failure `swapped` may be partly filled.
avifResult ChangeBase(const avifImage& image, int depth, avifPixelFormat yuvFormat,
                      avifImage* swapped) {
  // The gain map's image is needed as well as its record, since its pixels are both applied and
  // copied.
  if (image.gainMap == nullptr || image.gainMap->image == nullptr) {
    return AVIF_RESULT_INVALID_ARGUMENT;
  }
  // Properties and metadata, with a copy of the gain-map record, but no pixels.
  avifResult result = avifImageCopy(swapped, &image, 0);
  if (result != AVIF_RESULT_OK) return result;
  if (swapped->gainMap == nullptr || swapped->gainMap->image == nullptr) {
    return AVIF_RESULT_UNKNOWN_ERROR;
  }
  // Replaces the depth and format copied from the old base while `swapped` has no planes yet, so
  // the rendering is made in the requested layout.
  swapped->depth = static_cast<uint32_t>(depth);
  swapped->yuvFormat = yuvFormat;

  const avifGainMap& gainMap = *image.gainMap;
  // Must precede the division below.
  if (gainMap.alternateHdrHeadroom.d == 0) return AVIF_RESULT_INVALID_ARGUMENT;
  // The headroom is in log2 units: 2/1 gives 2.0, or four times SDR white. Rendering at exactly
  // the alternate headroom applies the gain map in full.
  const float headroom = static_cast<float>(gainMap.alternateHdrHeadroom.n) /
                         static_cast<float>(gainMap.alternateHdrHeadroom.d);
  // The exact comparison is enough, because only a zero numerator gives 0.0f here.
  const bool toneMappedToSdr = headroom == 0.0f;

  swapped->colorPrimaries = gainMap.altColorPrimaries == AVIF_COLOR_PRIMARIES_UNSPECIFIED
                                ? image.colorPrimaries
                                : gainMap.altColorPrimaries;
  // Unlike primaries and matrix, an unspecified transfer does not fall back to the old base, whose
  // curve belongs to the other dynamic range. Headroom 0/1 gives sRGB, and 2/1 gives PQ.
  if (gainMap.altTransferCharacteristics == AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED) {
    swapped->transferCharacteristics = toneMappedToSdr ? AVIF_TRANSFER_CHARACTERISTICS_SRGB
                                                       : AVIF_TRANSFER_CHARACTERISTICS_PQ;
  } else {
    swapped->transferCharacteristics = gainMap.altTransferCharacteristics;
  }
  swapped->matrixCoefficients =
      gainMap.altMatrixCoefficients == AVIF_MATRIX_COEFFICIENTS_UNSPECIFIED
          ? image.matrixCoefficients
          : gainMap.altMatrixCoefficients;

  // Light levels are computed only for an HDR result whose two values are both zero. With 1000,0
  // the record counts as given and is kept.
  avifContentLightLevelInformationBox clli = gainMap.altCLLI;
  const bool computeClli = !toneMappedToSdr && clli.maxCLL == 0 && clli.maxPALL == 0;
  result = ApplyGainMapInto(image, headroom, swapped, computeClli ? &clli : nullptr);
  if (result != AVIF_RESULT_OK) return result;
  // Set after the rendering, which may have filled `clli`. It also replaces the old base's levels
  // brought over by avifImageCopy.
  swapped->clli = clli;

  avifGainMap& swappedGainMap = *swapped->gainMap;
  // The first copy asked for no planes, so the gain-map pixels are brought over here. They stay as
  // they were; only the metadata changes.
  result = avifImageCopy(swappedGainMap.image, gainMap.image, AVIF_PLANES_YUV);
  if (result != AVIF_RESULT_OK) return result;
  result = avifRWDataSet(&swappedGainMap.altICC, image.icc.data, image.icc.size);
  if (result != AVIF_RESULT_OK) return result;

  // The old base is now what fully applying the gain map leads to.
  swappedGainMap.altColorPrimaries = image.colorPrimaries;
  swappedGainMap.altTransferCharacteristics = image.transferCharacteristics;
  swappedGainMap.altMatrixCoefficients = image.matrixCoefficients;
  swappedGainMap.altYUVRange = image.yuvRange;
  swappedGainMap.altDepth = image.depth;
  // A monochrome old base counts as one plane, any other format as three.
  swappedGainMap.altPlaneCount = image.yuvFormat == AVIF_PIXEL_FORMAT_YUV400 ? 1 : 3;
  swappedGainMap.altCLLI = image.clli;

  // The flag says which side's color space the gain map math uses. The sides have changed places,
  // so it is flipped to keep naming the same space.
  swappedGainMap.useBaseColorSpace = !swappedGainMap.useBaseColorSpace;
  // Headrooms 0/1 and 2/1 become 2/1 and 0/1. Gain map min, max and gamma stay, since the order of
  // the two headrooms tells a viewer in which direction to apply the gains.
  std::swap(swappedGainMap.baseHdrHeadroom, swappedGainMap.alternateHdrHeadroom);
  // The offsets belong to base and alternate separately for each channel, so they move with them.
  for (int c = 0; c < 3; ++c) {
    std::swap(swappedGainMap.baseOffset[c], swappedGainMap.alternateOffset[c]);
  }
  return AVIF_RESULT_OK;
}

SwapBaseCommand::SwapBaseCommand()
    : ProgramCommand("swapbase",
                     "Swap the base and alternate images (e.g. if the base image is SDR and the "
                     "alternate is HDR, makes the base HDR)",
                     "The alternate image is the result of fully applying the gain map. Images "
                     "with ICC profiles are not supported: use --ignore-profile and optionally "
                     "set --cicp and/or --alt-cicp if needed.") {
  argparse_.add_argument(arg_input_filename_, "input_filename");
  argparse_.add_argument(arg_output_filename_, "output_filename");
  arg_image_read_.Init(argparse_);
  arg_image_encode_.Init(argparse_, /*can_have_alpha=*/true);
  argparse_.add_argument(arg_gain_map_quality_, "--qgain-map")
      .help("Quality for the gain map (0-100, where 100 is lossless)")
      .default_value("60");
  argparse_.add_argument<CicpValues, CicpConverter>(arg_cicp_, "--cicp")
      .help("Override the input image's CICP values, expressed as P/T/M where P = color "
            "primaries, T = transfer characteristics, M = matrix coefficients. This will become "
            "the CICP of the alternate image after swapping.");
  argparse_.add_argument<CicpValues, CicpConverter>(arg_alternate_cicp_, "--alt-cicp")
      .help("Override the CICP values for the alternate image in the input image, expressed as "
            "P/T/M where P = color primaries, T = transfer characteristics, M = matrix "
            "coefficients. This will become the CICP of the base image after swapping.");
  argparse_.add_argument<avifContentLightLevelInformationBox, ClliConverter>(arg_clli_, "--clli")
      .help("Override the input image's content light level information, expressed as:  "
            "MaxCLL,MaxPALL.");
  argparse_.add_argument<avifContentLightLevelInformationBox, ClliConverter>(arg_alternate_clli_,
                                                                             "--alt-clli")
      .help("Override content light level information for the alternate image in the input "
            "image, expressed as:  MaxCLL,MaxPALL.");
  arg_jobs_.Init(argparse_);
}

avifResult SwapBaseCommand::Run() {
  DecoderPtr decoder;
  avifResult result = ReadAvifWithGainMap(arg_input_filename_.value(),
                                          arg_image_read_.ignore_profile, arg_jobs_.jobs, &decoder);
  if (result != AVIF_RESULT_OK) return result;
  // Both pointers refer to data held by `decoder`, which must stay alive until ChangeBase has
  // finished. The overrides below edit that data in place.
  avifImage* image = decoder->image;
  avifGainMap* gainMap = image->gainMap;

  if (Given(arg_cicp_)) {
    ApplyCicp(arg_cicp_.value(), &image->colorPrimaries, &image->transferCharacteristics,
              &image->matrixCoefficients);
  }
  if (Given(arg_alternate_cicp_)) {
    ApplyCicp(arg_alternate_cicp_.value(), &gainMap->altColorPrimaries,
              &gainMap->altTransferCharacteristics, &gainMap->altMatrixCoefficients);
  }
  if (Given(arg_clli_)) image->clli = arg_clli_.value();
  // An explicit 0,0 still counts as no light level in ChangeBase, which then computes one for an
  // HDR result.
  if (Given(arg_alternate_clli_)) gainMap->altCLLI = arg_alternate_clli_.value();

  // The option wins, then the depth recorded for the alternate, then the larger of the two stored
  // depths. With neither of the first two, an 8-bit base and a 10-bit gain map give 10.
  int depth = arg_image_read_.depth;
  if (depth == 0) depth = static_cast<int>(gainMap->altDepth);
  if (depth == 0) depth = static_cast<int>(std::max(image->depth, gainMap->image->depth));

  avifPixelFormat format = static_cast<avifPixelFormat>(arg_image_read_.pixel_format.value());
  // Without a requested format, a one-plane alternate is written as 4:2:0, and any other plane
  // count, 0 included, as 4:4:4.
  if (format == AVIF_PIXEL_FORMAT_NONE) {
    format = gainMap->altPlaneCount == 1 ? AVIF_PIXEL_FORMAT_YUV420 : AVIF_PIXEL_FORMAT_YUV444;
  }

  ImagePtr swapped(avifImageCreateEmpty());
  if (swapped == nullptr) return AVIF_RESULT_OUT_OF_MEMORY;
  result = ChangeBase(*image, depth, format, swapped.get());
  if (result != AVIF_RESULT_OK) return result;

  return WriteGainMapAvif(swapped.get(), arg_image_encode_, arg_gain_map_quality_,
                          arg_jobs_.jobs, arg_output_filename_.value());
}

}  // namespace avif
