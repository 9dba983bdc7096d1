/*
 * Turns an underscore-separated colour description into a JxlColorEncoding. ParseDescription
 * zeroes the result, replaces a whole-string alias by its long form, then reads tokens in a fixed
 * order, so a token's position decides which table it is looked up in. Gray has no primaries
 * token, and XYB has only a rendering intent because its white point and gamma are fixed. White
 * point, primaries and transfer function try their table first, then special names, then numbers.
 */
#include "jxl/extras/color_description.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace jxl {
namespace {

// One row of a name table. Names are compared exactly, so letter case matters: "srgb" is not an
// alias.
template <typename T>
struct NamedValue {
  const char* name;
  T value;
};

constexpr NamedValue<JxlColorSpace> kColorSpaces[] = {
    {"RGB", JXL_COLOR_SPACE_RGB},
    {"Gra", JXL_COLOR_SPACE_GRAY},
    {"XYB", JXL_COLOR_SPACE_XYB},
    {"CS?", JXL_COLOR_SPACE_UNKNOWN},
};

// "D50" is missing because it needs coordinates as well as an enum value; ParseWhitePoint handles
// it. "Cst" matches here, so no numbers are read for it.
constexpr NamedValue<JxlWhitePoint> kWhitePoints[] = {
    {"D65", JXL_WHITE_POINT_D65},
    {"Cst", JXL_WHITE_POINT_CUSTOM},
    {"EER", JXL_WHITE_POINT_E},
    {"DCI", JXL_WHITE_POINT_DCI},
};

constexpr NamedValue<JxlPrimaries> kPrimaries[] = {
    {"SRG", JXL_PRIMARIES_SRGB},
    {"Cst", JXL_PRIMARIES_CUSTOM},
    {"202", JXL_PRIMARIES_2100},
    {"DCI", JXL_PRIMARIES_P3},
};

constexpr NamedValue<JxlRenderingIntent> kRenderingIntents[] = {
    {"Per", JXL_RENDERING_INTENT_PERCEPTUAL},
    {"Rel", JXL_RENDERING_INTENT_RELATIVE},
    {"Sat", JXL_RENDERING_INTENT_SATURATION},
    {"Abs", JXL_RENDERING_INTENT_ABSOLUTE},
};

constexpr NamedValue<JxlTransferFunction> kTransferFunctions[] = {
    {"709", JXL_TRANSFER_FUNCTION_709},   {"TF?", JXL_TRANSFER_FUNCTION_UNKNOWN},
    {"Lin", JXL_TRANSFER_FUNCTION_LINEAR}, {"SRG", JXL_TRANSFER_FUNCTION_SRGB},
    {"PeQ", JXL_TRANSFER_FUNCTION_PQ},    {"DCI", JXL_TRANSFER_FUNCTION_DCI},
    {"HLG", JXL_TRANSFER_FUNCTION_HLG},
};

// The long forms are not aliases themselves, so the recursive call in ParseDescription goes one
// level deep.
constexpr NamedValue<const char*> kAliases[] = {
    {"sRGB", "RGB_D65_SRG_Rel_SRG"},       {"Adobe98", "RGB_D65_Ado_Rel_Ado"},
    {"ProPhoto", "RGB_D50_Pro_Rel_Pro"},   {"DisplayP3", "RGB_D65_DCI_Rel_SRG"},
    {"Rec2100PQ", "RGB_D65_202_Rel_PeQ"},  {"Rec2100HLG", "RGB_D65_202_Rel_HLG"},
};

constexpr double kD50[2] = {0.345669, 0.358496};
// Red x, red y, green x, green y, blue x, blue y: the order SetCustomPrimaries expects.
constexpr double kAdobePrimaries[6] = {0.64, 0.33, 0.21, 0.71, 0.15, 0.06};
constexpr double kProPhotoPrimaries[6] = {0.734699, 0.265301, 0.159597,
                                          0.840403, 0.036598, 0.000105};
// Gammas are held as exponents below one: 256/563 is about 0.4547, the inverse of roughly 2.2.
constexpr double kAdobeGamma = 256.0 / 563.0;
constexpr double kProPhotoGamma = 1.0 / 1.8;
constexpr double kXybGamma = 1.0 / 3.0;

// Writes *value only on a match, so after a miss the caller's field keeps what it had.
template <typename T, size_t N>
bool Lookup(const NamedValue<T> (&table)[N], const std::string& name, T* value) {
  for (const NamedValue<T>& entry : table) {
    if (name == entry.name) {
      *value = entry.value;
      return true;
    }
  }
  return false;
}

// A C decimal number; trailing characters are ignored, but something must convert, and NaN and
// out-of-range values are refused.
Status ParseNumber(const std::string& piece, double* value) {
  if (piece.empty()) return JXL_FAILURE("empty number");
  const char* start = piece.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // reject a good number.
  errno = 0;
  const double v = std::strtod(start, &end);
  // An untouched end pointer means nothing converted, as for "abc". A real zero such as "0" moves
  // the pointer and is accepted.
  if (end == start && v == 0.0) return JXL_FAILURE("not a number");
  if (std::isnan(v) || errno == ERANGE) return JXL_FAILURE("not a usable number");
  *value = v;
  return OkStatus();
}

// `count` numbers separated by ';'; pieces beyond them are ignored.
Status ParseNumbers(const std::string& token, size_t count, double* values) {
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    // After the last piece, start is set to one past the size. With two numbers wanted, "0.3127"
    // has size 6 and start becomes 7, so it fails here; "0.3127;" has size 7, so start 7 gives an
    // empty piece, which ParseNumber refuses.
    if (start > token.size()) return JXL_FAILURE("too few numbers");
    const size_t end = token.find(';', start);
    const std::string piece =
        token.substr(start, end == std::string::npos ? std::string::npos : end - start);
    JXL_RETURN_IF_ERROR(ParseNumber(piece, &values[i]));
    start = end == std::string::npos ? token.size() + 1 : end + 1;
  }
  return OkStatus();
}

// Hands out the '_'-separated tokens from left to right.
class Tokens {
 public:
  // Splits everything up front and keeps empty pieces. Empty text yields one empty token, so the
  // first Next succeeds and the table lookup does the rejecting.
  explicit Tokens(const std::string& text) {
    size_t start = 0;
    while (true) {
      const size_t end = text.find('_', start);
      tokens_.push_back(text.substr(start, end == std::string::npos ? std::string::npos
                                                                    : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  // False when the description has run out.
  bool Next(std::string* token) {
    if (next_ >= tokens_.size()) return false;
    *token = tokens_[next_++];
    return true;
  }

 private:
  std::vector<std::string> tokens_;
  size_t next_ = 0;
};

void SetCustomPrimaries(const double (&xy)[6], JxlColorEncoding* c) {
  c->primaries = JXL_PRIMARIES_CUSTOM;
  c->primaries_red_xy[0] = xy[0];
  c->primaries_red_xy[1] = xy[1];
  c->primaries_green_xy[0] = xy[2];
  c->primaries_green_xy[1] = xy[3];
  c->primaries_blue_xy[0] = xy[4];
  c->primaries_blue_xy[1] = xy[5];
}

Status ParseWhitePoint(const std::string& token, JxlColorEncoding* c) {
  if (Lookup(kWhitePoints, token, &c->white_point)) return OkStatus();
  // Set before any number is read, because both the D50 and the numeric forms are custom points.
  c->white_point = JXL_WHITE_POINT_CUSTOM;
  if (token == "D50") {
    c->white_point_xy[0] = kD50[0];
    c->white_point_xy[1] = kD50[1];
    return OkStatus();
  }
  return ParseNumbers(token, 2, c->white_point_xy);
}

Status ParsePrimaries(const std::string& token, JxlColorEncoding* c) {
  if (Lookup(kPrimaries, token, &c->primaries)) return OkStatus();
  if (token == "Ado") {
    SetCustomPrimaries(kAdobePrimaries, c);
    return OkStatus();
  }
  if (token == "Pro") {
    SetCustomPrimaries(kProPhotoPrimaries, c);
    return OkStatus();
  }
  // Parsed into a local array first, so a bad list leaves the primaries unset. ParseWhitePoint
  // writes straight into the encoding instead.
  double xy[6];
  JXL_RETURN_IF_ERROR(ParseNumbers(token, 6, xy));
  SetCustomPrimaries(xy, c);
  return OkStatus();
}

Status ParseTransferFunction(const std::string& token, JxlColorEncoding* c) {
  if (Lookup(kTransferFunctions, token, &c->transfer_function)) return OkStatus();
  if (token == "Ado" || token == "Pro") {
    c->transfer_function = JXL_TRANSFER_FUNCTION_GAMMA;
    c->gamma = token == "Ado" ? kAdobeGamma : kProPhotoGamma;
    return OkStatus();
  }
  // "g0.4545" gives gamma 0.4545. Any number ParseNumber takes is accepted, including zero and
  // negative ones. Names in the table are matched earlier, so the prefix test sees only what they
  // left.
  if (!token.empty() && token[0] == 'g') {
    JXL_RETURN_IF_ERROR(ParseNumber(token.substr(1), &c->gamma));
    c->transfer_function = JXL_TRANSFER_FUNCTION_GAMMA;
    return OkStatus();
  }
  return JXL_FAILURE("unknown transfer function");
}

}  // namespace

Status ParseDescription(const std::string& description, JxlColorEncoding* encoding) {
  // Later steps rely on the zeros: "Cst" leaves its coordinates at zero, gray leaves its primaries
  // unset, and gamma stays 0 unless a gamma curve is chosen.
  std::memset(encoding, 0, sizeof(*encoding));
  const char* aliased = nullptr;
  if (Lookup(kAliases, description, &aliased)) return ParseDescription(aliased, encoding);

  Tokens tokens(description);
  std::string token;
  if (!tokens.Next(&token) || !Lookup(kColorSpaces, token, &encoding->color_space)) {
    return JXL_FAILURE("bad colour space");
  }
  // No white point token is consumed for XYB, so in "XYB_Per" the second token is already the
  // intent.
  if (encoding->color_space == JXL_COLOR_SPACE_XYB) {
    encoding->white_point = JXL_WHITE_POINT_D65;
  } else {
    if (!tokens.Next(&token)) return JXL_FAILURE("no white point");
    JXL_RETURN_IF_ERROR(ParseWhitePoint(token, encoding));
    // Gray goes straight on to the intent, as in "Gra_D65_Rel_SRG". The unknown space "CS?" still
    // needs primaries, like RGB.
    if (encoding->color_space != JXL_COLOR_SPACE_GRAY) {
      if (!tokens.Next(&token)) return JXL_FAILURE("no primaries");
      JXL_RETURN_IF_ERROR(ParsePrimaries(token, encoding));
    }
  }
  if (!tokens.Next(&token) || !Lookup(kRenderingIntents, token, &encoding->rendering_intent)) {
    return JXL_FAILURE("bad rendering intent");
  }
  if (encoding->color_space == JXL_COLOR_SPACE_XYB) {
    encoding->transfer_function = JXL_TRANSFER_FUNCTION_GAMMA;
    encoding->gamma = kXybGamma;
    return OkStatus();
  }
  if (!tokens.Next(&token)) return JXL_FAILURE("no transfer function");
  // Tokens after the transfer function are not looked at, so "RGB_D65_SRG_Rel_Lin_ignored_tail"
  // parses.
  return ParseTransferFunction(token, encoding);
}

}  // namespace jxl
