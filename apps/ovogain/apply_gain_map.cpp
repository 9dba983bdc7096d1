/*
 * Tone maps into a temporary RGB buffer laid out after the output image, then converts that buffer
 * into the output's own YUV planes.
 */
#include "apps/ovogain/apply_gain_map.h"

#include <iostream>

#include <avif/avif_cxx.h>

namespace avif {

avifResult ApplyGainMapInto(const avifImage& image, float headroom, avifImage* out,
                            avifContentLightLevelInformationBox* clli) {
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, out);
  // Frees the pixels that the library allocates in `rgb`, on the error returns too.
  RGBImageCleanup rgbCleanup(&rgb);
  avifDiagnostics diag;
  // The failure message prints `diag.error`, so it must start as an empty string.
  avifDiagnosticsClearError(&diag);
  avifResult result = avifImageApplyGainMap(&image, image.gainMap, headroom, out->colorPrimaries,
                                            out->transferCharacteristics, &rgb, clli, &diag);
  if (result != AVIF_RESULT_OK) {
    std::cout << "Failed to tone map image: " << avifResultToString(result) << " (" << diag.error
              << ")\n";
    return result;
  }
  result = avifImageRGBToYUV(out, &rgb);
  if (result != AVIF_RESULT_OK) {
    std::cerr << "Failed to convert to YUV: " << avifResultToString(result) << "\n";
    return result;
  }
  return AVIF_RESULT_OK;
}

}  // namespace avif
