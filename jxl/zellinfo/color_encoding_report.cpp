/*
 * Prints a colour encoding as labelled lines, turning enum values into words through the name
 * helpers. Numeric values are added where a name cannot carry the information: custom white
 * points, custom primaries and gamma curves. It keeps no state, and the caller's prefix sets the
 * indentation.
 */
#include "jxl/zellinfo/color_encoding_report.h"

#include <cstdio>

#include "jxl/zellinfo/names.h"

namespace zellinfo {
namespace {

void PrintChromaticity(const char* label, const double xy[2]) {
  printf("%s(x=%f,y=%f)", label, xy[0], xy[1]);
}

}  // namespace

void PrintColorEncoding(const char* prefix, const JxlColorEncoding& encoding) {
  printf("%sColor space: %s\n", prefix, ColorSpaceName(encoding.color_space));

  printf("%sWhite point: %s", prefix, WhitePointName(encoding.white_point));
  // The coordinates are printed for the custom case alone, since a named white point already
  // implies its own.
  if (encoding.white_point == JXL_WHITE_POINT_CUSTOM) {
    PrintChromaticity(" ", encoding.white_point_xy);
  }
  printf("\n");

  // Grayscale and XYB have no primaries of their own.
  if (encoding.color_space == JXL_COLOR_SPACE_RGB ||
      encoding.color_space == JXL_COLOR_SPACE_UNKNOWN) {
    printf("%sPrimaries: %s", prefix, PrimariesName(encoding.primaries));
    if (encoding.primaries == JXL_PRIMARIES_CUSTOM) {
      PrintChromaticity(" - red", encoding.primaries_red_xy);
      PrintChromaticity(", green", encoding.primaries_green_xy);
      PrintChromaticity(", blue", encoding.primaries_blue_xy);
    }
    printf("\n");
  }

  printf("%sTransfer function: ", prefix);
  // Gamma is the one transfer function with a parameter, so its exponent is printed in place of a
  // name.
  if (encoding.transfer_function == JXL_TRANSFER_FUNCTION_GAMMA) {
    printf("gamma(%f)", encoding.gamma);
  } else {
    printf("%s", TransferFunctionName(encoding.transfer_function));
  }
  printf("\n");

  printf("%sRendering intent: %s\n", prefix, RenderingIntentName(encoding.rendering_intent));
}

}  // namespace zellinfo
