/*
 * Translates the raw data of PNG colour chunks into fields of a JxlColorEncoding owned by the
 * caller. The cICP and sRGB functions set white point, primaries, transfer function and rendering
 * intent together, while gAMA touches only the transfer function and cHRM only the white point and
 * primaries, so those two can be combined in either order. None of them changes the caller's
 * color_space, and a later call overwrites what an earlier one set, which leaves precedence
 * between chunks to the caller.
 */
#include "jxl/extras/dec/png_color_chunks.h"

#include "jxl/extras/color_encoding_check.h"

namespace jxl {
namespace extras {
namespace {

// PNG integers are big endian. Each high byte is widened to unsigned before shifting, since a byte
// of 128 or more shifted by 24 would not fit a signed int. Bytes 00 00 B1 8F give 45455.
uint32_t LoadBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The enum and the coordinates are set together because the coordinates only count when the enum
// says custom.
void SetCustomPrimaries(JxlColorEncoding* encoding, double rx, double ry, double gx, double gy,
                        double bx, double by) {
  encoding->primaries = JXL_PRIMARIES_CUSTOM;
  encoding->primaries_red_xy[0] = rx;
  encoding->primaries_red_xy[1] = ry;
  encoding->primaries_green_xy[0] = gx;
  encoding->primaries_green_xy[1] = gy;
  encoding->primaries_blue_xy[0] = bx;
  encoding->primaries_blue_xy[1] = by;
}

void SetCustomWhitePoint(JxlColorEncoding* encoding, double x, double y) {
  encoding->white_point = JXL_WHITE_POINT_CUSTOM;
  encoding->white_point_xy[0] = x;
  encoding->white_point_xy[1] = y;
}

Status ApplyCicpPrimaries(uint8_t code, JxlColorEncoding* encoding) {
  // D65 is the default for the codes below; those with another white point overwrite it. It is
  // stored even when the code then turns out to be unsupported.
  encoding->white_point = JXL_WHITE_POINT_D65;
  switch (code) {
    case 1:
      encoding->primaries = JXL_PRIMARIES_SRGB;
      return true;
    case 4:
      SetCustomPrimaries(encoding, 0.67, 0.33, 0.21, 0.71, 0.14, 0.08);
      SetCustomWhitePoint(encoding, 0.31, 0.316);
      return true;
    case 5:
      SetCustomPrimaries(encoding, 0.64, 0.33, 0.29, 0.60, 0.15, 0.06);
      return true;
    case 6:
    case 7:
      SetCustomPrimaries(encoding, 0.63, 0.34, 0.31, 0.595, 0.155, 0.07);
      return true;
    case 8:
      SetCustomPrimaries(encoding, 0.681, 0.319, 0.243, 0.692, 0.145, 0.049);
      SetCustomWhitePoint(encoding, 0.31, 0.316);
      return true;
    case 9:
      encoding->primaries = JXL_PRIMARIES_2100;
      return true;
    case 10:
      SetCustomPrimaries(encoding, 1, 0, 0, 1, 0, 0);
      encoding->white_point = JXL_WHITE_POINT_E;
      return true;
    // Codes 11 and 12 share the P3 primaries and differ only in white point: DCI here, D65 for 12.
    case 11:
      encoding->primaries = JXL_PRIMARIES_P3;
      encoding->white_point = JXL_WHITE_POINT_DCI;
      return true;
    case 12:
      encoding->primaries = JXL_PRIMARIES_P3;
      return true;
    case 22:
      SetCustomPrimaries(encoding, 0.63, 0.34, 0.295, 0.605, 0.155, 0.077);
      return true;
    default:
      return JXL_FAILURE("PNG: unsupported cICP primaries");
  }
}

// Several codes name the same curve and collapse into one value. For the pure power curves, gamma
// is the encoding exponent, below 1, the same convention ApplyGamaChunk uses: 1 / 2.2 is about
// 0.45455.
Status ApplyCicpTransfer(uint8_t code, JxlColorEncoding* encoding) {
  switch (code) {
    case 1:
    case 6:
    case 14:
    case 15:
      encoding->transfer_function = JXL_TRANSFER_FUNCTION_709;
      return true;
    case 4:
      encoding->transfer_function = JXL_TRANSFER_FUNCTION_GAMMA;
      encoding->gamma = 1 / 2.2;
      return true;
    case 5:
      encoding->transfer_function = JXL_TRANSFER_FUNCTION_GAMMA;
      encoding->gamma = 1 / 2.8;
      return true;
    case 8:
    case 13:
    case 16:
    case 17:
    case 18:
      // These code points share JPEG XL's numbering.
      encoding->transfer_function = static_cast<JxlTransferFunction>(code);
      return true;
    default:
      return JXL_FAILURE("PNG: unsupported cICP transfer");
  }
}

}  // namespace

// The matrix and range flags are tested before anything is written, but an unsupported primaries
// or transfer code can fail after some fields have changed. A caller that wants to fall back to
// other chunks must keep its own copy.
Status ApplyCicpChunk(const uint8_t data[4], JxlColorEncoding* encoding) {
  const uint8_t primaries = data[0], transfer = data[1], matrix = data[2], full_range = data[3];
  if (matrix != 0 || full_range != 1) return JXL_FAILURE("PNG: cICP must be full-range RGB");
  JXL_RETURN_IF_ERROR(ApplyCicpPrimaries(primaries, encoding));
  JXL_RETURN_IF_ERROR(ApplyCicpTransfer(transfer, encoding));
  // cICP has no rendering intent of its own, so a fixed one is stored.
  encoding->rendering_intent = JXL_RENDERING_INTENT_RELATIVE;
  return true;
}

Status ApplySrgbChunk(uint8_t rendering_intent, JxlColorEncoding* encoding) {
  // The cast below relies on PNG and JPEG XL numbering the four intents alike, so larger values
  // must be stopped first.
  if (rendering_intent > 3) return JXL_FAILURE("PNG: bad sRGB rendering intent");
  encoding->white_point = JXL_WHITE_POINT_D65;
  encoding->primaries = JXL_PRIMARIES_SRGB;
  encoding->transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
  encoding->rendering_intent = static_cast<JxlRenderingIntent>(rendering_intent);
  return true;
}

// A stored 45455 becomes 0.45455. White point and primaries keep whatever they held.
void ApplyGamaChunk(const uint8_t data[4], JxlColorEncoding* encoding) {
  encoding->transfer_function = JXL_TRANSFER_FUNCTION_GAMMA;
  encoding->gamma = LoadBE32(data) * 0.00001;
}

bool ApplyChrmChunk(const uint8_t data[32], JxlColorEncoding* encoding) {
  double xy[8];
  // The eight values arrive as x, y pairs for white, red, green and blue, so xy[0] and xy[1] are
  // the white point. A stored 31270 becomes 0.3127.
  for (int i = 0; i < 8; ++i) xy[i] = LoadBE32(data + 4 * i) * 0.00001;
  // Judged as the chromaticities of an RGB space whatever the image's colour type, as libpng does.
  JxlColorEncoding candidate = *encoding;
  candidate.color_space = JXL_COLOR_SPACE_RGB;
  // A fixed transfer function keeps the verdict on the chromaticities alone, whatever curve the
  // encoding holds at this point.
  candidate.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
  SetCustomWhitePoint(&candidate, xy[0], xy[1]);
  SetCustomPrimaries(&candidate, xy[2], xy[3], xy[4], xy[5], xy[6], xy[7]);
  if (!ColorEncodingIsRepresentable(candidate)) return false;
  // Only the tested coordinates are copied over, not the candidate, whose colour space and
  // transfer function were replaced for the test.
  SetCustomWhitePoint(encoding, xy[0], xy[1]);
  SetCustomPrimaries(encoding, xy[2], xy[3], xy[4], xy[5], xy[6], xy[7]);
  return true;
}

}  // namespace extras
}  // namespace jxl
