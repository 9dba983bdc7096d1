/*
 * Implements the tonemap command: the constructor registers the options and Run carries out one
 * conversion. Run decodes the input together with its gain map, then places the requested headroom
 * relative to those of the base and alternate images. That placement steers the output's color
 * description, bit depth, chroma format and light level wherever the user chose none. The output
 * image is created with those settings before the gain map is applied into it, and writing comes
 * last, so an earlier failure returns its code with no output written.
 */
#include "apps/ovogain/tonemap_command.h"

#include <algorithm>

#include <avif/avif_cxx.h>

#include "apps/ovogain/apply_gain_map.h"
#include "apps/ovogain/image_io.h"

namespace avif {

// Positional words are filled in registration order, so the input must be registered before the
// output. Headroom has a default and can be read unconditionally, whereas both CICP options and
// --clli have none, and Run tests them with Given before reading their values.
TonemapCommand::TonemapCommand()
    : ProgramCommand("tonemap",
                     "Tone map an AVIF image that has a gain map to a given HDR headroom (how "
                     "much brighter the display can go compared to SDR white)",
                     "Images with ICC  profiles are not supported: use --ignore-profile and "
                     "optionally set --cicp-input and/or --cicp-output if needed.") {
  argparse_.add_argument(arg_input_filename_, "input_image");
  argparse_.add_argument(arg_output_filename_, "output_image");
  argparse_.add_argument(arg_headroom_, "--headroom")
      .help("HDR headroom to tone map to. This is log2 of the ratio of HDR to SDR luminance. 0 "
            "means SDR.")
      .default_value("0");
  argparse_.add_argument<CicpValues, CicpConverter>(arg_input_cicp_, "--cicp-input")
      .help("Override input CICP values, expressed as P/T/M where P = color primaries, T = "
            "transfer characteristics, M = matrix coefficients.");
  argparse_.add_argument<CicpValues, CicpConverter>(arg_output_cicp_, "--cicp-output")
      .help("CICP values for the output, expressed as P/T/M where P = color primaries, T = "
            "transfer characteristics, M = matrix coefficients. P and M are only relevant when "
            "saving to AVIF. If not specified, 'color primaries' defaults to the base image's "
            "primaries, 'transfer characteristics' defaults to 16 (PQ) if headroom > 0, or 13 "
            "(sRGB) otherwise, 'matrix coefficients' defaults to 6 (BT601).");
  argparse_.add_argument<avifContentLightLevelInformationBox, ClliConverter>(arg_clli_, "--clli")
      .help("Override content light level information expressed as: MaxCLL,MaxPALL. Only "
            "relevant when saving to AVIF.");
  arg_image_read_.Init(argparse_);
  arg_image_encode_.Init(argparse_, /*can_have_alpha=*/true);
  arg_jobs_.Init(argparse_);
}

avifResult TonemapCommand::Run() {
  DecoderPtr decoder;
  avifResult result = ReadAvifWithGainMap(arg_input_filename_.value(),
                                          arg_image_read_.ignore_profile, arg_jobs_.jobs, &decoder);
  if (result != AVIF_RESULT_OK) return result;
  // A borrowed pointer: the decoder owns the image and its gain map, so it has to stay alive until
  // the gain map has been applied.
  avifImage* image = decoder->image;

  // The override is written into the decoded image itself, before anything reads its color fields,
  // so it affects both the defaults chosen below and the tone mapping.
  if (Given(arg_input_cicp_)) {
    ApplyCicp(arg_input_cicp_.value(), &image->colorPrimaries, &image->transferCharacteristics,
              &image->matrixCoefficients);
  }
  const avifGainMap* gainMap = image->gainMap;
  // Both headrooms are stored as fractions, and a zero denominator would make the divisions below
  // meaningless.
  if (gainMap->baseHdrHeadroom.d == 0 || gainMap->alternateHdrHeadroom.d == 0) {
    return AVIF_RESULT_INVALID_ARGUMENT;
  }

  const float headroom = arg_headroom_.value();
  const float baseHeadroom = static_cast<float>(gainMap->baseHdrHeadroom.n) /
                             static_cast<float>(gainMap->baseHdrHeadroom.d);
  const float alternateHeadroom = static_cast<float>(gainMap->alternateHdrHeadroom.n) /
                                  static_cast<float>(gainMap->alternateHdrHeadroom.d);
  // At or beyond one end of the headroom range the result is that end's image; both hold when
  // the two headrooms are equal.
  const bool toBase = (baseHeadroom >= headroom && baseHeadroom <= alternateHeadroom) ||
                      (baseHeadroom <= headroom && baseHeadroom >= alternateHeadroom);
  // With base 0 and alternate 2, a headroom of 0 selects the base, 3 selects the alternate, and 1
  // selects neither, which means a partial application of the gain map. The chains below test
  // toBase first, so the base wins when both flags hold.
  const bool toAlternate = (alternateHeadroom >= headroom && baseHeadroom >= alternateHeadroom) ||
                           (alternateHeadroom <= headroom && baseHeadroom <= alternateHeadroom);

  avifColorPrimaries primaries;
  avifTransferCharacteristics transfer;
  avifMatrixCoefficients matrix;
  if (Given(arg_output_cicp_)) {
    ApplyCicp(arg_output_cicp_.value(), &primaries, &transfer, &matrix);
  } else if (toBase || (headroom > 0 && baseHeadroom != 0)) {
    primaries = image->colorPrimaries;
    transfer = image->transferCharacteristics;
    matrix = image->matrixCoefficients;
  } else {
    primaries = gainMap->altColorPrimaries;
    transfer = gainMap->altTransferCharacteristics;
    matrix = gainMap->altMatrixCoefficients;
  }
  // These fallbacks also apply to unspecified values that came from --cicp-output, because they
  // run after all three branches.
  if (primaries == AVIF_COLOR_PRIMARIES_UNSPECIFIED) {
    primaries = gainMap->useBaseColorSpace ? image->colorPrimaries : gainMap->altColorPrimaries;
  }
  if (transfer == AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED) {
    transfer = headroom > 0 ? AVIF_TRANSFER_CHARACTERISTICS_PQ : AVIF_TRANSFER_CHARACTERISTICS_SRGB;
  }

  uint32_t depth = static_cast<uint32_t>(arg_image_read_.depth.value());
  // Zero means that no depth was requested. At either end of the range the output copies the depth
  // of the image it reproduces.
  if (depth == 0) {
    if (toBase) {
      depth = image->depth;
    } else if (toAlternate) {
      depth = gainMap->altDepth;
    }
  }
  // Reached for a partial application, or when the alternate's depth is recorded as 0. Taking the
  // largest avoids losing precision: a base of 8, a gain map of 8 and an alternate of 10 give 10.
  if (depth == 0) depth = std::max({image->depth, gainMap->image->depth, gainMap->altDepth});

  // The library's enumeration runs 4:4:4 < 4:2:2 < 4:2:0 < 4:0:0, so "smaller" keeps more chroma.
  const avifPixelFormat alternateFormat =
      gainMap->altPlaneCount == 1 ? AVIF_PIXEL_FORMAT_YUV400
                                  : std::min(image->yuvFormat, gainMap->image->yuvFormat);
  avifPixelFormat format = static_cast<avifPixelFormat>(arg_image_read_.pixel_format.value());
  if (format == AVIF_PIXEL_FORMAT_NONE) {
    if (toBase) {
      format = image->yuvFormat;
    } else if (toAlternate) {
      format = alternateFormat;
    }
  }
  // A partial application mixes base and gain map, so the format with the most chroma is kept: a
  // 4:2:0 base with a 4:4:4 gain map gives 4:4:4.
  if (format == AVIF_PIXEL_FORMAT_NONE) {
    format = std::min({image->yuvFormat, gainMap->image->yuvFormat, alternateFormat});
  }

  avifContentLightLevelInformationBox clli{};
  if (Given(arg_clli_)) {
    clli = arg_clli_.value();
  } else if (toBase) {
    clli = image->clli;
  } else if (toAlternate) {
    clli = gainMap->altCLLI;
  }
  // Both fields at zero count as "not chosen", whether they come from the image, the gain map or
  // an explicit --clli 0,0.
  const bool clliIsZero = clli.maxCLL == 0 && clli.maxPALL == 0;

  ImagePtr toneMapped(avifImageCreate(image->width, image->height, depth, format));
  if (toneMapped == nullptr) return AVIF_RESULT_OUT_OF_MEMORY;
  toneMapped->colorPrimaries = primaries;
  toneMapped->transferCharacteristics = transfer;
  toneMapped->matrixCoefficients = matrix;
  toneMapped->clli = clli;

  // The library computes a light level only when none was chosen.
  result = ApplyGainMapInto(*image, headroom, toneMapped.get(), clliIsZero ? &clli : nullptr);
  if (result != AVIF_RESULT_OK) return result;
  if (clliIsZero) toneMapped->clli = clli;

  const GridOptions& grid = arg_image_encode_.grid.value();
  return WriteImage(toneMapped.get(), grid.columns, grid.rows, arg_output_filename_.value(),
                    arg_image_encode_.quality, arg_image_encode_.speed, arg_jobs_.jobs);
}

}  // namespace avif
