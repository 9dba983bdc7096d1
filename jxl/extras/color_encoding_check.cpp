/*
 * Decides by arithmetic alone, without calling the JPEG XL library, whether a colour profile could
 * hold an encoding. The public check goes from cheap to costly: the gamma range, then the white
 * point, then the primaries, and last the RGB to XYZ matrix adapted to D50. Two lookup helpers
 * turn enumeration values into xy coordinates and report unknown ones, while the vector and matrix
 * helpers work on plain doubles. Custom coordinates have to pass the validity check before they
 * are converted to XYZ, because that conversion divides by y. No state is kept between calls.
 */
#include "jxl/extras/color_encoding_check.h"

#include <array>
#include <cmath>

namespace jxl {
namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;  // rows

struct Chromaticity {
  double x, y;
};

using Primaries = std::array<Chromaticity, 3>;  // red, green, blue

// Colour profiles hold XYZ values and matrices as s15.16 fixed-point numbers, below 32768 in
// magnitude; half of that leaves room for the library's own rounding and adaptation.
constexpr double kMaxProfileValue = 16384.0;
// 1/8192 is 0.0001220703125, so a gamma of 0.0001220 is refused and 0.0001221 accepted.
constexpr double kMinGamma = 1.0 / 8192;

// The Bradford cone response matrix, the chromatic adaptation of colour profiles, and the
// profile connection space's D50 white.
constexpr Mat3 kBradford = {{{0.8951, 0.2664, -0.1614},
                             {-0.7502, 1.7135, 0.0367},
                             {0.0389, -0.0685, 1.0296}}};
constexpr Vec3 kD50 = {0.96422, 1.0, 0.82521};

// Matrix entries may be negative, so the magnitude is bounded; NaN and infinity never fit.
bool Fits(double v) { return std::isfinite(v) && std::abs(v) <= kMaxProfileValue; }

bool Fits(const Vec3& v) { return Fits(v[0]) && Fits(v[1]) && Fits(v[2]); }

bool Fits(const Mat3& m) { return Fits(m[0]) && Fits(m[1]) && Fits(m[2]); }

// Scales the colour to luminance Y = 1, so y must not be 0. D65 at (0.3127, 0.3290) becomes about
// (0.9505, 1, 1.0891), while (0.3, 0.00001) gives X = 30000, beyond the profile limit.
Vec3 ToXyz(Chromaticity c) { return {c.x / c.y, 1.0, (1.0 - c.x - c.y) / c.y}; }

Vec3 Multiply(const Mat3& m, const Vec3& v) {
  Vec3 out{};
  for (int r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
  return out;
}

Mat3 Multiply(const Mat3& a, const Mat3& b) {
  Mat3 out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
    }
  }
  return out;
}

// Divides the transposed cofactors by the determinant. Only a zero or non-finite determinant is
// refused, leaving *inverse untouched; a nearly singular matrix succeeds with huge entries, which
// the caller's range check has to catch.
bool Invert(const Mat3& m, Mat3* inverse) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (!std::isfinite(det) || det == 0) return false;
  for (int r = 0; r < 3; ++r) {
    // Taking the other two rows and columns in cyclic order builds in the cofactor's sign. For r =
    // 0, c = 1 the rows are 2, 0 and the columns 1, 2, which gives m[2][1] * m[0][2] - m[2][2] *
    // m[0][1].
    for (int c = 0; c < 3; ++c) {
      // The cofactor of (c, r), transposed into place.
      const int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
      (*inverse)[r][c] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
    }
  }
  return true;
}

// Custom coordinates are passed on unchecked, so the caller must validate them. A value outside
// the enumeration leaves *white unset and returns false.
bool WhitePointOf(const JxlColorEncoding& encoding, Chromaticity* white) {
  switch (encoding.white_point) {
    case JXL_WHITE_POINT_D65:
      *white = {0.3127, 0.3290};
      return true;
    case JXL_WHITE_POINT_E:
      *white = {1.0 / 3, 1.0 / 3};
      return true;
    case JXL_WHITE_POINT_DCI:
      *white = {0.314, 0.351};
      return true;
    case JXL_WHITE_POINT_CUSTOM:
      *white = {encoding.white_point_xy[0], encoding.white_point_xy[1]};
      return true;
  }
  return false;
}

bool PrimariesOf(const JxlColorEncoding& encoding, Primaries* primaries) {
  switch (encoding.primaries) {
    case JXL_PRIMARIES_SRGB:
      *primaries = {{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}};
      return true;
    case JXL_PRIMARIES_2100:
      *primaries = {{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}}};
      return true;
    case JXL_PRIMARIES_P3:
      *primaries = {{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}}};
      return true;
    case JXL_PRIMARIES_CUSTOM:
      *primaries = {{{encoding.primaries_red_xy[0], encoding.primaries_red_xy[1]},
                     {encoding.primaries_green_xy[0], encoding.primaries_green_xy[1]},
                     {encoding.primaries_blue_xy[0], encoding.primaries_blue_xy[1]}}};
      return true;
  }
  return false;
}

// The matrix from RGB to XYZ that maps (1, 1, 1) to the white point, adapted to D50 as a colour
// profile holds it. Collinear primaries have no inverse and so no such matrix.
bool AdaptedMatrixFits(const Primaries& primaries, Chromaticity white) {
  Mat3 rgb_to_xyz{};
  for (int c = 0; c < 3; ++c) {
    // Each primary fills one column at luminance 1; the true brightness of each comes from the
    // scaling below.
    const Vec3 xyz = ToXyz(primaries[c]);
    if (!Fits(xyz)) return false;
    for (int r = 0; r < 3; ++r) rgb_to_xyz[r][c] = xyz[r];
  }
  const Vec3 white_xyz = ToXyz(white);
  Mat3 inverse;
  if (!Invert(rgb_to_xyz, &inverse)) return false;
  // Solves for the amounts of the three primaries that add up to the white point. Multiplying the
  // columns by them makes RGB (1, 1, 1) land on white.
  const Vec3 scale = Multiply(inverse, white_xyz);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) rgb_to_xyz[r][c] *= scale[c];
  }
  const Vec3 cone_white = Multiply(kBradford, white_xyz);
  const Vec3 cone_d50 = Multiply(kBradford, kD50);
  Mat3 cone_scale{};
  // These ratios move the source white onto D50 in cone space. A zero cone response gives an
  // infinite ratio, which the final range check refuses.
  for (int i = 0; i < 3; ++i) cone_scale[i][i] = cone_d50[i] / cone_white[i];
  Mat3 bradford_inverse;
  if (!Invert(kBradford, &bradford_inverse)) return false;
  const Mat3 adaptation = Multiply(bradford_inverse, Multiply(cone_scale, kBradford));
  return Fits(adaptation) && Fits(Multiply(adaptation, rgb_to_xyz));
}

}  // namespace

bool ChromaticityIsValid(double x, double y) {
  return std::isfinite(x) && std::isfinite(y) && x > 0 && x <= 1 && y > 0 && y <= 1 &&
         x + y <= 1;
}

bool ColorEncodingIsRepresentable(const JxlColorEncoding& encoding) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (encoding.transfer_function == JXL_TRANSFER_FUNCTION_GAMMA &&
      !(encoding.gamma >= kMinGamma && encoding.gamma <= 1)) {
    return false;
  }
  Chromaticity white;
  if (!WhitePointOf(encoding, &white)) return false;
  const bool custom_white = encoding.white_point == JXL_WHITE_POINT_CUSTOM;
  // The order matters: validity guarantees y > 0 before ToXyz divides by it.
  if (custom_white && (!ChromaticityIsValid(white.x, white.y) || !Fits(ToXyz(white)))) {
    return false;
  }
  // Grey and XYB have no primaries of their own.
  if (encoding.color_space != JXL_COLOR_SPACE_RGB &&
      encoding.color_space != JXL_COLOR_SPACE_UNKNOWN) {
    // The white point has already been judged here, so a grey encoding with a bad custom white was
    // refused above.
    return true;
  }
  Primaries primaries;
  if (!PrimariesOf(encoding, &primaries)) return false;
  const bool custom_primaries = encoding.primaries == JXL_PRIMARIES_CUSTOM;
  if (custom_primaries) {
    for (const Chromaticity& c : primaries) {
      if (!ChromaticityIsValid(c.x, c.y)) return false;
    }
  }
  // One custom half is enough to need the matrix, since its entries depend on white point and
  // primaries together.
  return (!custom_white && !custom_primaries) || AdaptedMatrixFits(primaries, white);
}

}  // namespace jxl
