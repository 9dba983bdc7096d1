/*
 * Builds small ICC profiles, RGB or gray, from a gamma and chromaticities. Fixed templates are
 * laid out at compile time; each call copies one, patches the white point, colorants and gamma,
 * stamps the MD5 profile ID and copies out the profile without the hash padding. The patching
 * helpers return false for numbers their fixed-point fields cannot hold, and the caller's buffer
 * is not touched until every value has fitted. The stamp has to come last because it covers all
 * patched bytes.
 */
#include "avif/io/icc_generate.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "avif/io/md5.h"

namespace {

constexpr size_t kColorProfileSize = 376;
constexpr size_t kGrayProfileSize = 275;
// The 16-byte ID lies inside the hashed bytes. ICC wants it zero during hashing, which holds
// because the templates never write there.
constexpr size_t kProfileIdOffset = 84;

// The templates carry MD5's padding after the profile (0x80, zeros, the bit length), so the
// digest runs over whole 64-byte blocks.
constexpr size_t kColorTemplateSize = 448;
// Padding needs at least 1 + 8 bytes: 275 + 9 = 284 rounds up to 5 blocks of 64, and 376 + 9 = 385
// to 7 blocks, or 448.
constexpr size_t kGrayTemplateSize = 320;

// Offsets of the values patched into the templates.
constexpr size_t kColorWhiteXYZ = 268 + 8;
// Tag data begins with a 4-byte type and 4 reserved bytes, hence the 8. Curves add a 4-byte entry
// count, hence the 12.
constexpr size_t kColorRedXYZ = 288 + 8;
constexpr size_t kColorGreenXYZ = 308 + 8;
constexpr size_t kColorBlueXYZ = 328 + 8;
constexpr size_t kColorGamma = 348 + 12;
constexpr size_t kGrayWhiteXYZ = 208 + 8;
constexpr size_t kGrayGamma = 228 + 12;

// Lays out a profile in a zeroed buffer, so reserved and unused fields need no write. N is the
// padded size, not the profile's. Numbers are big-endian, as ICC requires.
template <size_t N>
struct TemplateWriter {
  std::array<uint8_t, N> bytes{};
  constexpr void U32(size_t at, uint32_t v) {
    bytes[at] = static_cast<uint8_t>(v >> 24);
    bytes[at + 1] = static_cast<uint8_t>(v >> 16);
    bytes[at + 2] = static_cast<uint8_t>(v >> 8);
    bytes[at + 3] = static_cast<uint8_t>(v);
  }
  constexpr void Text(size_t at, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) bytes[at + i] = static_cast<uint8_t>(text[i]);
  }
  constexpr void Tag(size_t entry, const char* signature, uint32_t offset, uint32_t size) {
    // The tag table starts with its count at byte 128, and its 12-byte entries follow from 132, so
    // entry 1 is at 144. Tag data may begin only after the last entry: 132 + 9 * 12 = 240 for
    // color, 132 + 4 * 12 = 180 for gray.
    const size_t at = 132 + entry * 12;
    Text(at, signature, 4);
    U32(at + 4, offset);
    U32(at + 8, size);
  }
  // The ICC header (bytes 0-127) of a version 2.2 display profile.
  constexpr void Header(uint32_t profileSize, const char* colorSpace) {
    U32(0, profileSize);
    Text(4, "lcms", 4);
    U32(8, 0x02200000);
    Text(12, "mntr", 4);
    Text(16, colorSpace, 4);
    Text(20, "XYZ ", 4);
    // A constant creation time keeps the output, and with it the profile ID, identical for equal
    // input.
    const uint8_t date[12] = {0x07, 0xD0, 0x00, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 12; ++i) bytes[24 + i] = date[i];
    Text(36, "acsp", 4);
    Text(40, "MSFT", 4);
    U32(68, 0x0000F6D6);  // D50 illuminant
    U32(72, 0x00010000);
    U32(76, 0x0000D32D);
    Text(80, "avif", 4);
  }
  // textDescriptionType with the ASCII text "avif"; its declared 95 bytes run over the data that
  // follows (the unused ScriptCode field).
  constexpr void Description(size_t at) {
    Text(at, "desc", 4);
    // The count of 5 includes the terminating zero, which the next line copies too.
    U32(at + 8, 5);
    Text(at + 12, "avif", 5);
  }
  // Writes the type only; the three numbers stay zero until they are patched.
  constexpr void Xyz(size_t at) { Text(at, "XYZ ", 4); }
  constexpr void Curve(size_t at) {
    Text(at, "curv", 4);
    // A curve with a single entry is read as a plain gamma exponent, which PutGamma fills in
    // later.
    U32(at + 8, 1);
  }
  constexpr void Copyright(size_t at) {
    Text(at, "text", 4);
    Text(at + 8, "CC0", 4);
  }
  constexpr void Md5Padding(size_t profileSize) {
    bytes[profileSize] = 0x80;
    const uint64_t bits = static_cast<uint64_t>(profileSize) * 8;
    // MD5 stores the bit length little-endian, unlike the ICC fields. For 376 bytes it is 3008, or
    // 0x0BC0, written as C0 0B and six zeros.
    for (size_t i = 0; i < 8; ++i) bytes[N - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
  }
};

constexpr std::array<uint8_t, kColorTemplateSize> MakeColorTemplate() {
  TemplateWriter<kColorTemplateSize> t;
  t.Header(kColorProfileSize, "RGB ");
  t.U32(128, 9);
  t.Tag(0, "desc", 240, 95);
  t.Tag(1, "wtpt", 268, 20);
  t.Tag(2, "rXYZ", 288, 20);
  t.Tag(3, "gXYZ", 308, 20);
  t.Tag(4, "bXYZ", 328, 20);
  t.Tag(5, "rTRC", 348, 16);  // the three curves share one entry
  t.Tag(6, "gTRC", 348, 16);
  t.Tag(7, "bTRC", 348, 16);
  t.Tag(8, "cprt", 364, 12);
  t.Description(240);
  t.Xyz(268);
  t.Xyz(288);
  t.Xyz(308);
  t.Xyz(328);
  t.Curve(348);
  t.Copyright(364);
  t.Md5Padding(kColorProfileSize);
  return t.bytes;
}

constexpr std::array<uint8_t, kGrayTemplateSize> MakeGrayTemplate() {
  TemplateWriter<kGrayTemplateSize> t;
  t.Header(kGrayProfileSize, "GRAY");
  t.U32(128, 4);
  t.Tag(0, "desc", 180, 95);  // ends exactly at the profile's end
  t.Tag(1, "wtpt", 208, 20);
  t.Tag(2, "kTRC", 228, 16);
  t.Tag(3, "cprt", 244, 12);
  t.Description(180);
  t.Xyz(208);
  t.U32(kGrayWhiteXYZ + 4, 0x00010000);  // white Y is 1.0
  t.Curve(228);
  t.Copyright(244);
  t.Md5Padding(kGrayProfileSize);
  return t.bytes;
}

// Shared constants: the generators patch a copy, never these arrays.
constexpr std::array<uint8_t, kColorTemplateSize> iccColorTemplate = MakeColorTemplate();
constexpr std::array<uint8_t, kGrayTemplateSize> iccGrayTemplate = MakeGrayTemplate();

constexpr double bradford[3][3] = {
    {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
constexpr double bradfordInverse[3][3] = {
    {0.9869929054667123, -0.14705425642099013, 0.15996265166373125},
    {0.43230526972339456, 0.5183602715367776, 0.0492912282128556},
    {-0.008528664575177328, 0.04004282165408487, 0.9684866957875502}};
// The Bradford matrix applied to the D50 white; dividing by the image white's own response gives
// the adaptation factors.
constexpr double kD50ConeResponse[3] = {0.996284, 1.02043, 0.818644};
constexpr double kEpsilon = 1e-12;

using Matrix = double[3][3];

void PutU32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v >> 24);
  at[1] = static_cast<uint8_t>(v >> 16);
  at[2] = static_cast<uint8_t>(v >> 8);
  at[3] = static_cast<uint8_t>(v);
}

// One s15Fixed16 number; false when it does not fit.
bool PutFixed(uint8_t* at, double value) {
  // 1.0 becomes 65536, or 0x00010000, and -0.5 becomes 0xFFFF8000 in two's complement.
  const double scaled = std::round(value * 65536.0);
  if (!(scaled >= INT32_MIN && scaled <= INT32_MAX)) return false;  // also refuses NaN
  PutU32(at, static_cast<uint32_t>(static_cast<int32_t>(scaled)));
  return true;
}

// The gamma as u8Fixed8 in a one-entry curve; false when it rounds outside 1..65535.
bool PutGamma(uint8_t* at, float gamma) {
  // A gamma of 2.2 gives 563.2, rounds to 563 and is stored as 02 33.
  const double scaled = std::round(static_cast<double>(gamma) * 256.0);
  if (!(scaled >= 1.0 && scaled <= 65535.0)) return false;
  const uint16_t value = static_cast<uint16_t>(scaled);
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
  return true;
}

// Call it once, after the last patch: it writes its result into the bytes it hashes, so a second
// run would give another ID.
void StampProfileId(uint8_t* profile, size_t templateSize) {
  computeMD5(profile, templateSize, profile + kProfileIdOffset);
}

// out = a x b
void matMul(const Matrix a, const Matrix b, Matrix out) {
  // The temporary lets the output be one of the inputs, as the adaptation step below does.
  Matrix result;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      result[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
  }
  memcpy(out, result, sizeof(result));
}

// Three s15Fixed16 values; false when one is out of range.
bool putColorant(uint8_t* target, const double xyz[3]) {
  return PutFixed(target, xyz[0]) && PutFixed(target + 4, xyz[1]) && PutFixed(target + 8, xyz[2]);
}

}  // namespace

// Takes the chromaticities as x, y pairs in the order red, green, blue, white. Returns false for
// degenerate or unrepresentable input.
bool avifGenerateRGBICC(avifRWData* icc, float gamma, const float primaries[8]) {
  std::array<uint8_t, kColorTemplateSize> profile = iccColorTemplate;
  const double rx = primaries[0], ry = primaries[1];
  const double gx = primaries[2], gy = primaries[3];
  const double bx = primaries[4], by = primaries[5];
  const double wx = primaries[6], wy = primaries[7];
  if (std::fabs(wy) < kEpsilon) return false;

  // Chromaticity to XYZ with Y = 1: x 0.3127 and y 0.3290 give about 0.9505, 1, 1.0891. The
  // division is why a y near zero is refused above. The white tag keeps this unadapted value.
  const double white[3] = {wx / wy, 1.0, (1.0 - wx - wy) / wy};
  if (!putColorant(&profile[kColorWhiteXYZ], white)) return false;

  // Each column holds one primary's x, y and z = 1 - x - y.
  const Matrix p = {{rx, gx, bx}, {ry, gy, by}, {1.0 - rx - ry, 1.0 - gx - gy, 1.0 - bx - by}};
  const double det = p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                     p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                     p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
  // The determinant vanishes when the three primaries lie on one line, and then no inverse exists.
  if (std::fabs(det) < kEpsilon) return false;
  const Matrix inverse = {
      {(p[1][1] * p[2][2] - p[1][2] * p[2][1]) / det, (p[0][2] * p[2][1] - p[0][1] * p[2][2]) / det,
       (p[0][1] * p[1][2] - p[0][2] * p[1][1]) / det},
      {(p[1][2] * p[2][0] - p[1][0] * p[2][2]) / det, (p[0][0] * p[2][2] - p[0][2] * p[2][0]) / det,
       (p[0][2] * p[1][0] - p[0][0] * p[1][2]) / det},
      {(p[1][0] * p[2][1] - p[1][1] * p[2][0]) / det, (p[0][1] * p[2][0] - p[0][0] * p[2][1]) / det,
       (p[0][0] * p[1][1] - p[0][1] * p[1][0]) / det}};
  double scale[3];
  // Solves p x scale = white, so that equal full red, green and blue add up to the image's white.
  for (int i = 0; i < 3; ++i) {
    scale[i] = inverse[i][0] * white[0] + inverse[i][1] * white[1] + inverse[i][2] * white[2];
  }
  Matrix rgbToXyz;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) rgbToXyz[i][j] = p[i][j] * scale[j];
  }

  // Bradford adaptation of the colorants from the image's white to D50.
  double cone[3];
  for (int i = 0; i < 3; ++i) {
    cone[i] = bradford[i][0] * white[0] + bradford[i][1] * white[1] + bradford[i][2] * white[2];
    // Each response is a divisor in the next step.
    if (std::fabs(cone[i]) < kEpsilon) return false;
  }
  Matrix coneScale = {{kD50ConeResponse[0] / cone[0], 0, 0},
                      {0, kD50ConeResponse[1] / cone[1], 0},
                      {0, 0, kD50ConeResponse[2] / cone[2]}};
  Matrix adaptation;
  // The product reads right to left: XYZ to cone space, scale each cone from the image's white to
  // D50, and back to XYZ. Swapping the factors would give a different matrix.
  matMul(bradfordInverse, coneScale, adaptation);
  matMul(adaptation, bradford, adaptation);
  Matrix adapted;
  matMul(adaptation, rgbToXyz, adapted);

  const size_t colorantOffsets[3] = {kColorRedXYZ, kColorGreenXYZ, kColorBlueXYZ};
  // A column of the adapted matrix is one primary's XYZ, so the loop reads down the rows.
  for (int column = 0; column < 3; ++column) {
    const double xyz[3] = {adapted[0][column], adapted[1][column], adapted[2][column]};
    if (!putColorant(&profile[colorantOffsets[column]], xyz)) return false;
  }
  if (!PutGamma(&profile[kColorGamma], gamma)) return false;

  // The hash runs over all 448 bytes with the padding, but only the first 376 are handed out.
  StampProfileId(profile.data(), profile.size());
  return avifRWDataSet(icc, profile.data(), kColorProfileSize) == AVIF_RESULT_OK;
}

// A gray profile has no colorants, so nothing is adapted: only the white's X and Z and the gamma
// are patched, and Y stays at the template's 1.0.
bool avifGenerateGrayICC(avifRWData* icc, float gamma, const float white[2]) {
  std::array<uint8_t, kGrayTemplateSize> profile = iccGrayTemplate;
  const double wx = white[0], wy = white[1];
  if (std::fabs(wy) < kEpsilon) return false;
  if (!PutFixed(&profile[kGrayWhiteXYZ], wx / wy) ||
      !PutFixed(&profile[kGrayWhiteXYZ + 8], (1.0 - wx - wy) / wy)) {
    return false;
  }
  if (!PutGamma(&profile[kGrayGamma], gamma)) return false;

  StampProfileId(profile.data(), profile.size());
  // Drops the padding again: 275 of the 320 bytes are the profile.
  return avifRWDataSet(icc, profile.data(), kGrayProfileSize) == AVIF_RESULT_OK;
}
