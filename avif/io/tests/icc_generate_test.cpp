// Generated ICC profiles: colorimetry, curve, failure cases, the profile ID, and an independent
// reader's view of the result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "avif/io/icc_generate.h"
#include "avif/io/md5.h"
#include "avif/io/tests/test_support.h"

namespace avif_io_test {
namespace {

// Checks the ICC profiles generated from a gamma and chromaticities by reading fields back at
// fixed byte offsets. U32 and Fixed decode the big-endian numbers, and Rw frees each profile when
// its test ends. The RGB and gray profiles are checked for size, white point and curve, then for
// their embedded MD5, and last through exiftool. Input that cannot be expressed in a profile must
// be refused with nothing produced. The offsets hold only for the exact layout the generator
// writes, so a changed tag order or size means changing them here too.
constexpr float kBt709[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};
constexpr float kD65[2] = {0.3127f, 0.3290f};

struct Rw {
  avifRWData data = {nullptr, 0};
  ~Rw() { avifRWDataFree(&data); }
};

// Reads four bytes in big-endian order without a bounds check, so callers assert the profile size
// first. Only the top byte is cast: shifted by 24 as an int, a value of 0x80 or more would reach
// the sign bit.
uint32_t U32(const avifRWData& d, size_t at) {
  return (static_cast<uint32_t>(d.data[at]) << 24) | (d.data[at + 1] << 16) | (d.data[at + 2] << 8) | d.data[at + 3];
}
// ICC stores these numbers as signed 16.16 fixed point: 0x00010000 is 1.0 and 0xFFFF8000 is -0.5,
// hence the cast to a signed type before dividing.
double Fixed(const avifRWData& d, size_t at) { return static_cast<int32_t>(U32(d, at)) / 65536.0; }

TEST(AvifIoIcc, RgbProfileAdaptsColorantsToD50) {
  Rw icc;
  ASSERT_TRUE(avifGenerateRGBICC(&icc.data, 2.2f, kBt709));
  ASSERT_EQ(icc.data.size, 376u);
  EXPECT_EQ(U32(icc.data, 0), 376u);
  EXPECT_EQ(memcmp(icc.data.data + 36, "acsp", 4), 0);
  // The three colorants lie 20 bytes apart, an 8-byte tag header plus X, Y and Z. Full red, green
  // and blue together make white, so their sum must be the adapted white point.
  const double sum[3] = {Fixed(icc.data, 296) + Fixed(icc.data, 316) + Fixed(icc.data, 336),
                         Fixed(icc.data, 300) + Fixed(icc.data, 320) + Fixed(icc.data, 340),
                         Fixed(icc.data, 304) + Fixed(icc.data, 324) + Fixed(icc.data, 344)};
  // The Bradford cone responses used name the D50 white (0.9642, 1.0, 0.8252); the header's
  // illuminant rounds Z to 0.8249.
  EXPECT_NEAR(sum[0], 0.9642, 1e-4);
  EXPECT_NEAR(sum[1], 1.0, 1e-4);
  EXPECT_NEAR(sum[2], 0.8252, 1e-4);
  // The media white stays unadapted (D65).
  EXPECT_NEAR(Fixed(icc.data, 276), 0.3127 / 0.3290, 1e-4);
  // The curve is a single gamma in 8.8 fixed point: 2.2 x 256 = 563.2, stored as 563.
  EXPECT_EQ((icc.data.data[360] << 8) | icc.data.data[361], 563);
}

TEST(AvifIoIcc, GrayProfile) {
  Rw icc;
  ASSERT_TRUE(avifGenerateGrayICC(&icc.data, 1.8f, kD65));
  ASSERT_EQ(icc.data.size, 275u);
  EXPECT_EQ(memcmp(icc.data.data + 16, "GRAY", 4), 0);
  // A white given as x and y becomes X = x / y at Y = 1, here about 0.9505.
  EXPECT_NEAR(Fixed(icc.data, 216), 0.3127 / 0.3290, 1e-4);
  EXPECT_EQ(Fixed(icc.data, 220), 1.0);
  EXPECT_EQ((icc.data.data[240] << 8) | icc.data.data[241], 461);  // round(1.8 x 256)
}

TEST(AvifIoIcc, RefusesDegenerateInput) {
  const float noWhiteY[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.0f};
  // Three primaries on one line span no triangle, so the matrix from RGB to XYZ has no inverse.
  const float collinear[8] = {0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.3127f, 0.3290f};
  const float zeroWhite[2] = {0.3127f, 0.0f};
  // x / y is 1e12 here, far beyond the 32768 that 16.16 fixed point can reach.
  const float hugeWhite[2] = {1e6f, 1e-6f};
  Rw icc;
  EXPECT_FALSE(avifGenerateRGBICC(&icc.data, 2.2f, noWhiteY));
  EXPECT_FALSE(avifGenerateRGBICC(&icc.data, 2.2f, collinear));
  // 0.001 x 256 rounds to 0, and 300 x 256 = 76800 does not fit the 16-bit gamma field.
  EXPECT_FALSE(avifGenerateRGBICC(&icc.data, 0.001f, kBt709));
  EXPECT_FALSE(avifGenerateRGBICC(&icc.data, 300.0f, kBt709));
  EXPECT_FALSE(avifGenerateRGBICC(&icc.data, INFINITY, kBt709));
  EXPECT_FALSE(avifGenerateRGBICC(&icc.data, NAN, kBt709));
  EXPECT_FALSE(avifGenerateGrayICC(&icc.data, 2.2f, zeroWhite));
  EXPECT_FALSE(avifGenerateGrayICC(&icc.data, 2.2f, hugeWhite));
  EXPECT_FALSE(avifGenerateGrayICC(&icc.data, 0.001f, kD65));
  // The same buffer went through all the refused calls and must still be empty.
  EXPECT_EQ(icc.data.size, 0u);
}

// MD5 of the profile with its ID field zeroed, padded the usual way.
void ExpectIdIsMd5(const avifRWData& icc) {
  Bytes padded(icc.data, icc.data + icc.size);
  ASSERT_GE(padded.size(), 100u);
  memset(padded.data() + 84, 0, 16);
  const uint64_t bits = padded.size() * 8;
  // 376 bytes become 377 with the marker, zeros fill up to 440, and the 8 length bytes end the
  // seventh 64-byte block at 448.
  padded.push_back(0x80);
  while (padded.size() % 64 != 56) padded.push_back(0);
  // MD5 takes the length in bits, lowest byte first, and counts only the bytes before the padding.
  for (int i = 0; i < 8; ++i) padded.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  uint8_t digest[16];
  // computeMD5 expects a message that is already padded to whole blocks.
  computeMD5(padded.data(), padded.size(), digest);
  EXPECT_EQ(memcmp(digest, icc.data + 84, 16), 0);
}

TEST(AvifIoIcc, ProfileIdIsTheMd5OfTheProfile) {
  // A known vector first: MD5("abc").
  Bytes abc = {'a', 'b', 'c', 0x80};
  abc.resize(56, 0);
  // Three bytes are 24 bits; the other seven length bytes stay zero.
  abc.push_back(24);
  abc.resize(64, 0);
  uint8_t digest[16];
  computeMD5(abc.data(), abc.size(), digest);
  const uint8_t expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(memcmp(digest, expected, 16), 0);

  Rw rgb, gray;
  ASSERT_TRUE(avifGenerateRGBICC(&rgb.data, 2.2f, kBt709));
  ASSERT_TRUE(avifGenerateGrayICC(&gray.data, 2.2f, kD65));
  ExpectIdIsMd5(rgb.data);
  ExpectIdIsMd5(gray.data);
}

TEST(AvifIoIcc, IndependentReaderAcceptsTheProfiles) {
  if (!ToolAvailable("exiftool")) GTEST_SKIP() << "exiftool missing";
  ScratchDir dir;
  Rw rgb, gray;
  ASSERT_TRUE(avifGenerateRGBICC(&rgb.data, 2.2f, kBt709));
  ASSERT_TRUE(avifGenerateGrayICC(&gray.data, 2.2f, kD65));
  WriteFile(dir.Path("rgb.icc"), Bytes(rgb.data.data, rgb.data.data + rgb.data.size));
  WriteFile(dir.Path("gray.icc"), Bytes(gray.data.data, gray.data.data + gray.data.size));
  const std::string rgbInfo = RunTool("exiftool -s -s -ProfileClass -ColorSpaceData -ProfileVersion "
                                      "-ProfileDescription -RedMatrixColumn -MediaWhitePoint " + dir.Path("rgb.icc"));
  EXPECT_NE(rgbInfo.find("ProfileClass: Display Device Profile"), std::string::npos) << rgbInfo;
  EXPECT_NE(rgbInfo.find("ColorSpaceData: RGB"), std::string::npos) << rgbInfo;
  EXPECT_NE(rgbInfo.find("ProfileVersion: 2.2.0"), std::string::npos) << rgbInfo;
  EXPECT_NE(rgbInfo.find("ProfileDescription: avif"), std::string::npos) << rgbInfo;
  // Red has X = 0.4124 under D65 and about 0.436 once adapted to D50, so this prefix also shows
  // the adaptation.
  EXPECT_NE(rgbInfo.find("RedMatrixColumn: 0.43"), std::string::npos) << rgbInfo;
  const std::string grayInfo = RunTool("exiftool -s -s -ColorSpaceData -GrayTRC " + dir.Path("gray.icc"));
  EXPECT_NE(grayInfo.find("ColorSpaceData: GRAY"), std::string::npos) << grayInfo;
  EXPECT_NE(grayInfo.find("GrayTRC"), std::string::npos) << grayInfo;
}

}  // namespace
}  // namespace avif_io_test
