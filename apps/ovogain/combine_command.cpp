/*
 * Builds an AVIF with a gain map from two renditions of the same picture. Run reads the base and
 * the alternate, attaches an empty gain map of the requested size, depth and format to the base,
 * and lets the library compute its pixels and metadata from the pair. The headroom limit and light
 * level overrides are applied after that, since they replace values that reading or computing may
 * have set. The base then carries everything the encoder needs, and the alternate is not written
 * itself.
 */
#include "apps/ovogain/combine_command.h"

#include <algorithm>
#include <iostream>

#include <avif/avif_cxx.h>

#include "apps/ovogain/image_io.h"

namespace avif {
namespace {

// Has to run before ReadImage, which treats a triple already present on the image as an override
// and restores it after reading.
void SetCicp(avifImage* image, const CicpValues& cicp) {
  ApplyCicp(cicp, &image->colorPrimaries, &image->transferCharacteristics,
            &image->matrixCoefficients);
}

// Caps one headroom at `maximum`; false when the maximum cannot be written as a fraction.
bool CapHeadroom(avifUnsignedFraction* headroom, float maximum) {
  // Compares n/d with the maximum by multiplying instead of dividing. With a maximum of 4, a
  // headroom of 13/2 gives 13 > 8 and is replaced by 4, while 3/1 gives 3 > 4, which is false, and
  // keeps its exact fraction.
  if (static_cast<float>(headroom->n) > maximum * static_cast<float>(headroom->d)) {
    return avifDoubleToUnsignedFraction(maximum, headroom) == AVIF_TRUE;
  }
  return true;
}

}  // namespace

CombineCommand::CombineCommand()
    : ProgramCommand("combine",
                     "Create an AVIF image with a gain map from a base image and an alternate "
                     "image",
                     "") {
  // The three positional arguments are taken in the order they are registered: base, alternate,
  // output.
  argparse_.add_argument(arg_base_filename_, "base_image")
      .help("The base image, that will be shown by viewers that don't support gain maps");
  argparse_.add_argument(arg_alternate_filename_, "alternate_image")
      .help("The alternate image, the result of fully applying the gain map");
  argparse_.add_argument(arg_output_filename_, "output_image.avif");
  argparse_.add_argument(arg_downscaling_, "--downscaling")
      .help("Downscaling factor for the gain map")
      .default_value("1");
  argparse_.add_argument(arg_gain_map_quality_, "--qgain-map")
      .help("Quality for the gain map (0-100, where 100 is lossless)")
      .default_value("60");
  argparse_.add_argument(arg_gain_map_depth_, "--depth-gain-map")
      .choices({"8", "10", "12"})
      .help("Output depth for the gain map")
      .default_value("8");
  argparse_.add_argument<int, PixelFormatConverter>(arg_gain_map_pixel_format_, "--yuv-gain-map")
      .help("Output format for the gain map")
      .default_value("444");
  argparse_.add_argument(arg_max_headroom_, "--max-headroom")
      .help("Maximum value for the base image HDR headroom and alternate image HDR headroom. "
            "Overrides the default headroom values computed from the image's content if they are "
            "larger than this maximum. Use 0 for no maximum. E.g. assuming one of the two images "
            "is SDR and the other is HDR, the full HDR image (i.e. without tone mapping to SDR "
            "using the gain map) will be shown for displays with at least this amount of HDR "
            "headroom.")
      .default_value("4.0");
  // The CICP and CLLI overrides have no default. Run asks Given() whether they were typed, so an
  // omitted option leaves the values from the file in place.
  argparse_.add_argument<CicpValues, CicpConverter>(arg_base_cicp_, "--cicp-base")
      .help("Set or override the CICP values for the base image, expressed as P/T/M where P = "
            "color primaries, T = transfer characteristics, M = matrix coefficients.");
  argparse_.add_argument<CicpValues, CicpConverter>(arg_alternate_cicp_, "--cicp-alternate")
      .help("Set or override the CICP values for the alternate image, expressed as P/T/M  where "
            "P = color primaries, T = transfer characteristics, M = matrix coefficients.");
  argparse_.add_argument<avifContentLightLevelInformationBox, ClliConverter>(arg_base_clli_,
                                                                             "--clli-base")
      .help("Override content light level information of the base image, expressed as:  "
            "MaxCLL,MaxPALL.");
  argparse_.add_argument<avifContentLightLevelInformationBox, ClliConverter>(arg_alternate_clli_,
                                                                             "--clli-alternate")
      .help("Override content light level information of the alternate image, expressed as:  "
            "MaxCLL,MaxPALL.");
  arg_image_encode_.Init(argparse_, /*can_have_alpha=*/true);
  arg_image_read_.Init(argparse_);
  arg_jobs_.Init(argparse_);
}

avifResult CombineCommand::Run() {
  // The smart pointers destroy both images on every return below. The gain map attached to the
  // base later is released along with it.
  ImagePtr base(avifImageCreateEmpty());
  ImagePtr alternate(avifImageCreateEmpty());
  if (base == nullptr || alternate == nullptr) return AVIF_RESULT_OUT_OF_MEMORY;

  // These two reach only the readers for other formats: ReadImage keeps an AVIF input at its own
  // pixel format and depth.
  const avifPixelFormat pixelFormat =
      static_cast<avifPixelFormat>(arg_image_read_.pixel_format.value());
  const uint32_t depth = static_cast<uint32_t>(arg_image_read_.depth.value());
  if (Given(arg_base_cicp_)) SetCicp(base.get(), arg_base_cicp_.value());
  // A gain map already in the input is dropped, which leaves `base->gainMap` null for the new one
  // assigned below. Otherwise that assignment would lose the old pointer.
  avifResult result = ReadImage(base.get(), arg_base_filename_.value(), pixelFormat, depth,
                                arg_image_read_.ignore_profile, /*ignoreGainMap=*/true,
                                arg_jobs_.jobs);
  if (result != AVIF_RESULT_OK) {
    std::cout << "Failed to read base image: " << avifResultToString(result) << "\n";
    return result;
  }
  if (Given(arg_alternate_cicp_)) SetCicp(alternate.get(), arg_alternate_cicp_.value());
  result = ReadImage(alternate.get(), arg_alternate_filename_.value(), pixelFormat, depth,
                     arg_image_read_.ignore_profile, /*ignoreGainMap=*/true, arg_jobs_.jobs);
  if (result != AVIF_RESULT_OK) {
    std::cout << "Failed to read alternate image: " << avifResultToString(result) << "\n";
    return result;
  }

  // Rounded to the nearest size, halves up; the factor is taken as signed so that a negative
  // one means 1, not four billion.
  const uint32_t factor = static_cast<uint32_t>(std::max(1, arg_downscaling_.value()));
  // Adding half the factor before dividing does the rounding. With factor 4, a width of 1001 gives
  // 1003 / 4 = 250 and a width of 1002 gives 1004 / 4 = 251. The sum is made in 64 bits so that a
  // large factor cannot wrap it. A width of 1 gives 3 / 4 = 0, which the lower bound raises to 1.
  const uint32_t half = factor / 2;
  const uint32_t gainMapWidth =
      std::max<uint32_t>(1, static_cast<uint32_t>((uint64_t{base->width} + half) / factor));
  const uint32_t gainMapHeight =
      std::max<uint32_t>(1, static_cast<uint32_t>((uint64_t{base->height} + half) / factor));
  std::cout << "Creating a gain map of size " << gainMapWidth << " x " << gainMapHeight << "\n";

  base->gainMap = avifGainMapCreate();
  if (base->gainMap == nullptr) return AVIF_RESULT_OUT_OF_MEMORY;
  // The size, depth and format set here are the request: avifImageComputeGainMap reads them from
  // this image and allocates the planes to match.
  base->gainMap->image = avifImageCreate(
      gainMapWidth, gainMapHeight, static_cast<uint32_t>(arg_gain_map_depth_.value()),
      static_cast<avifPixelFormat>(arg_gain_map_pixel_format_.value()));
  if (base->gainMap->image == nullptr) return AVIF_RESULT_OUT_OF_MEMORY;

  avifDiagnostics diag;
  avifDiagnosticsClearError(&diag);
  // Fills in the gain map's pixels and its metadata, including the two headrooms that are capped
  // next.
  result = avifImageComputeGainMap(base.get(), alternate.get(), base->gainMap, &diag);
  if (result != AVIF_RESULT_OK) {
    std::cout << "Failed to compute gain map: " << avifResultToString(result) << " (" << diag.error
              << ")\n";
    return result;
  }

  const float maxHeadroom = arg_max_headroom_.value();
  // Zero or a negative maximum skips the cap and leaves the computed headrooms unchanged.
  if (maxHeadroom > 0) {
    // Each headroom is capped on its own, so with a maximum of 4 a pair of 0 and 6 becomes 0 and
    // 4.
    if (!CapHeadroom(&base->gainMap->baseHdrHeadroom, maxHeadroom) ||
        !CapHeadroom(&base->gainMap->alternateHdrHeadroom, maxHeadroom)) {
      std::cout << "Unable to express " << maxHeadroom << " as a fraction\n";
      return AVIF_RESULT_INVALID_ARGUMENT;
    }
  }
  // Set after reading and computing, so neither step can overwrite what was typed on the command
  // line.
  if (Given(arg_base_clli_)) base->clli = arg_base_clli_.value();
  if (Given(arg_alternate_clli_)) base->gainMap->altCLLI = arg_alternate_clli_.value();

  return WriteGainMapAvif(base.get(), arg_image_encode_, arg_gain_map_quality_, arg_jobs_.jobs,
                          arg_output_filename_.value());
}

}  // namespace avif
