// Whether the JPEG XL library can build a colour profile from a colour encoding. For some
// encodings it cannot represent, the library aborts the process instead of returning an error, so
// every encoding that comes from a file or a textual description is checked before it is handed
// over.
#pragma once

#include <jxl/color_encoding.h>

namespace jxl {

// The chromaticity of a real colour: x and y finite, each in (0, 1], and x + y <= 1.
bool ChromaticityIsValid(double x, double y);

// A custom white point and custom primaries must be valid chromaticities; the white point and the
// primaries as XYZ values (at luminance 1), and the matrix from RGB to XYZ adapted to D50, must fit
// the fixed-point numbers of a colour profile, which collinear primaries (no such matrix) never
// do. A gamma transfer function needs a gamma in [1/8192, 1]. Named white points and primaries
// are always representable, unknown enumeration values never.
bool ColorEncodingIsRepresentable(const JxlColorEncoding& encoding);

}  // namespace jxl
