/*
 * Checks the JPEG reader by building files in memory, decoding them and inspecting the resulting
 * pixels, colour description and metadata. Ordinary images are also compared byte for byte with
 * the output of ImageMagick's convert, which must therefore be installed. The other tests vary one
 * thing at a time, such as ICC segments, Exif data, hints, palette size or limits. Files that must
 * be refused are kept in a table that drives one parameterised test.
 */
#include "jxl/extras/dec/jpg.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "jxl/extras/dec/tests/jpeg_builder.h"
#include "jxl/extras/dec/tests/test_support.h"

namespace jxl {
namespace extras {
namespace {

using test::AsSpan;
using test::Bytes;
using test::IccSegment;
using test::JpegRecipe;
using test::MakeJpeg;

constexpr int kApp1 = 0xE1, kApp2 = 0xE2;

// Puts the rarely used arguments last with defaults, so most tests pass just the file and the
// output. A null limits or params pointer is handed on as it is.
Status Decode(const Bytes& file, PackedPixelFile* ppf, const SizeConstraints* limits = nullptr,
              const JPGDecompressParams* params = nullptr, const ColorHints& hints = ColorHints()) {
  return DecodeImageJPG(AsSpan(file), hints, ppf, limits, params);
}

// Copies the whole pixel buffer, pixels_size bytes, so comparisons cover everything the reader
// stored and not just selected samples.
Bytes PixelBytes(const PackedImage& image) {
  const uint8_t* p = static_cast<const uint8_t*>(image.pixels());
  return Bytes(p, p + image.pixels_size);
}

JpegRecipe WithMarkers(std::vector<test::JpegMarker> markers) {
  JpegRecipe recipe;
  recipe.markers = std::move(markers);
  return recipe;
}

// The pixels must be exactly what ImageMagick's decoding of the same file gives.
void ExpectSameAsImageMagick(const Bytes& jpeg, int components) {
  test::TempDir dir;
  const std::string path = dir.Path("image.jpg");
  test::WriteFileOrDie(path, jpeg);
  const std::string map = components == 1 ? "gray" : "rgb";
  // The gray:- and rgb:- outputs are raw samples with no header, written to standard output, so
  // they can be compared directly with the decoded buffer.
  const std::optional<Bytes> reference =
      test::RunCommand("convert '" + path + "' -depth 8 " + map + ":-");
  // A failed ASSERT leaves this helper only; the calling test carries on after it.
  ASSERT_TRUE(reference.has_value()) << "convert failed";
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(jpeg, &ppf));
  EXPECT_EQ(PixelBytes(ppf.frames.at(0).color), *reference);
}

TEST(JpgReaderTest, ColourImage) {
  JpegRecipe recipe;
  // Neither 19 nor 11 is a multiple of the 8-sample JPEG block, so the right and bottom edges need
  // cropping from partly used blocks.
  recipe.width = 19;
  recipe.height = 11;
  const Bytes jpeg = MakeJpeg(recipe);
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(jpeg, &ppf));
  EXPECT_EQ(ppf.info.xsize, 19u);
  EXPECT_EQ(ppf.info.ysize, 11u);
  EXPECT_EQ(ppf.info.num_color_channels, 3u);
  EXPECT_EQ(ppf.info.bits_per_sample, 8u);
  EXPECT_EQ(ppf.info.orientation, JXL_ORIENT_IDENTITY);
  EXPECT_TRUE(ppf.icc.empty());
  EXPECT_EQ(ppf.primary_color_representation, ColorRepresentation::kColorEncodingIsPrimary);
  EXPECT_EQ(ppf.color_encoding.color_space, JXL_COLOR_SPACE_RGB);
  EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_SRGB);
  EXPECT_EQ(ppf.color_encoding.rendering_intent, JXL_RENDERING_INTENT_PERCEPTUAL);
  ASSERT_EQ(ppf.frames.size(), 1u);
  EXPECT_EQ(ppf.frames[0].color.format.num_channels, 3u);
  EXPECT_EQ(ppf.frames[0].color.format.data_type, JXL_TYPE_UINT8);
  ExpectSameAsImageMagick(jpeg, 3);
}

TEST(JpgReaderTest, GreyAndProgressiveImages) {
  JpegRecipe grey;
  grey.components = 1;
  grey.width = 9;
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(MakeJpeg(grey), &ppf));
  EXPECT_EQ(ppf.info.num_color_channels, 1u);
  EXPECT_EQ(ppf.frames.at(0).color.format.num_channels, 1u);
  EXPECT_EQ(ppf.color_encoding.color_space, JXL_COLOR_SPACE_GRAY);
  ExpectSameAsImageMagick(MakeJpeg(grey), 1);

  JpegRecipe progressive;
  progressive.progressive = true;
  // With the 16-pixel units of libjpeg's default chroma subsampling, 33 and 17 each leave one
  // extra column or row past the last whole unit.
  progressive.width = 33;
  progressive.height = 17;
  ExpectSameAsImageMagick(MakeJpeg(progressive), 3);
}

TEST(JpgReaderTest, IccSegmentsAreJoinedInSequenceOrder) {
  const Bytes first = {1, 2, 3}, second = {4, 5};
  PackedPixelFile ppf;
  // The segment numbered 2 is written first, so joining in file order would give 4, 5, 1, 2, 3 and
  // fail.
  ASSERT_TRUE(Decode(MakeJpeg(WithMarkers({{kApp2, IccSegment(2, 2, second)},
                                           {kApp2, IccSegment(1, 2, first)}})),
                     &ppf));
  EXPECT_EQ(ppf.icc, (Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(ppf.primary_color_representation, ColorRepresentation::kIccIsPrimary);
}

TEST(JpgReaderTest, UnusableIccSegmentsGiveSrgb) {
  const Bytes payload = {9, 9};
  // Each set breaks one condition for a usable profile. The first, for example, announces three
  // segments but supplies only numbers 1 and 3.
  const std::vector<std::vector<test::JpegMarker>> sets = {
      {{kApp2, IccSegment(1, 3, payload)}, {kApp2, IccSegment(3, 3, payload)}},  // one missing
      {{kApp2, IccSegment(1, 2, payload)}, {kApp2, IccSegment(1, 2, payload)}},  // repeated
      {{kApp2, IccSegment(0, 1, payload)}},                                      // number 0
      {{kApp2, IccSegment(2, 1, payload)}},                                      // above count
      {{kApp2, IccSegment(1, 2, payload)}, {kApp2, IccSegment(2, 3, payload)}},  // counts differ
      {{kApp2, IccSegment(1, 1, {})}},                                           // no payload
      {{kApp2, [] {  // not the ICC tag
          // As long as the real tag and followed by a valid zero byte, number 1, count 1 and
          // payload, so the tag's last letter is the only reason for rejection.
          Bytes b = test::ToBytes("ICC_PROFILX");
          b.insert(b.end(), {0, 1, 1, 'a', 'b'});
          return b;
        }()}},
  };
  // A bad profile must not fail the decode: the image still loads, with the sRGB encoding as
  // primary.
  for (const auto& markers : sets) {
    PackedPixelFile ppf;
    ASSERT_TRUE(Decode(MakeJpeg(WithMarkers(markers)), &ppf));
    EXPECT_TRUE(ppf.icc.empty());
    EXPECT_EQ(ppf.primary_color_representation, ColorRepresentation::kColorEncodingIsPrimary);
    EXPECT_EQ(ppf.color_encoding.primaries, JXL_PRIMARIES_SRGB);
  }
}

TEST(JpgReaderTest, ExifNeedsMoreThanItsTag) {
  const Bytes tag = {'E', 'x', 'i', 'f', 0, 0};
  PackedPixelFile bare;
  // With nothing after the six tag bytes there is no Exif content, so the field stays empty rather
  // than holding the tag.
  ASSERT_TRUE(Decode(MakeJpeg(WithMarkers({{kApp1, tag}})), &bare));
  EXPECT_TRUE(bare.metadata.exif.empty());

  Bytes two = tag;
  two.insert(two.end(), {7, 8});
  PackedPixelFile ppf;
  // An APP1 segment of another kind comes first, which shows that the reader passes over it and
  // goes on to the Exif one.
  ASSERT_TRUE(Decode(MakeJpeg(WithMarkers({{kApp1, test::ToBytes("http://ns.adobe.com/xap/1.0/")},
                                           {kApp1, two}})),
                     &ppf));
  EXPECT_EQ(ppf.metadata.exif, (Bytes{7, 8}));
}

TEST(JpgReaderTest, ExifOrientationIsKeptNotApplied) {
  Bytes exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(MakeJpeg(WithMarkers({{kApp1, exif}})), &ppf));
  EXPECT_EQ(ppf.info.orientation, JXL_ORIENT_IDENTITY);
  // The stored Exif drops the six-byte tag but is otherwise unchanged: 32 bytes in, 26 out.
  // Anything that needs the orientation must read it from there, since the basic info reports
  // identity.
  EXPECT_EQ(ppf.metadata.exif, Bytes(exif.begin() + 6, exif.end()));
}

TEST(JpgReaderTest, OnlyMetadataHintsApply) {
  ColorHints hints;
  // The colour hint asks for a different transfer function, so the sRGB result below shows it was
  // ignored, while the exif hint fills metadata the file lacks.
  hints.Add("color_space", "RGB_D65_202_Rel_PeQ");
  hints.Add("exif", "II*");
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(MakeJpeg(JpegRecipe()), &ppf, nullptr, nullptr, hints));
  EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_SRGB);
  EXPECT_EQ(ppf.metadata.exif, test::ToBytes("II*"));
}

TEST(JpgReaderTest, PaletteQuantisationIsExpandedBackToColour) {
  JpegRecipe recipe;
  recipe.width = 23;
  recipe.height = 5;
  // One-pass and two-pass quantisation choose their colours differently, so both have to respect
  // the limit.
  for (bool two_pass : {false, true}) {
    JPGDecompressParams params;
    params.palette_size = 8;
    params.use_two_pass = two_pass;
    PackedPixelFile ppf;
    ASSERT_TRUE(Decode(MakeJpeg(recipe), &ppf, nullptr, &params));
    const PackedImage& image = ppf.frames.at(0).color;
    EXPECT_EQ(image.format.num_channels, 3u);
    std::set<std::vector<uint8_t>> colours;
    const Bytes pixels = PixelBytes(image);
    // Stepping by three relies on the three-channel check above and on rows without padding, here
    // 23 * 3 = 69 bytes each.
    for (size_t i = 0; i < pixels.size(); i += 3) {
      colours.insert({pixels[i], pixels[i + 1], pixels[i + 2]});
    }
    EXPECT_LE(colours.size(), 8u);
    // The lower bound catches output that collapsed to a single flat colour, which would satisfy
    // the upper one.
    EXPECT_GE(colours.size(), 2u);
  }
}

TEST(JpgReaderTest, DamagedDataDecodesAsFarAsItGoesWithoutMessages) {
  JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 64;
  Bytes jpeg = MakeJpeg(recipe);
  // Keeps the headers and the start of the scan but cuts the rest, so decoding begins normally and
  // runs out of data midway.
  jpeg.resize(jpeg.size() * 2 / 3);
  PackedPixelFile ppf;
  // libjpeg's standard error manager prints warnings to stderr, so an empty capture shows the
  // reader keeps them quiet.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Decode(jpeg, &ppf));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(JpgReaderTest, SizeLimitsApply) {
  JpegRecipe recipe;
  recipe.width = 17;
  // The image is 17 by 8. A width limit of 16 refuses it; raising that to 17 leaves the pixel
  // limit to do so, as 17 * 8 = 136 exceeds 135.
  SizeConstraints limits;
  limits.max_xsize = 16;
  PackedPixelFile ppf;
  EXPECT_FALSE(Decode(MakeJpeg(recipe), &ppf, &limits));
  limits.max_xsize = 17;
  limits.max_pixels = 17 * 8 - 1;
  EXPECT_FALSE(Decode(MakeJpeg(recipe), &ppf, &limits));
}

// The name becomes part of the GoogleTest test name, so it must be unique and use only letters,
// digits and underscores.
struct MalformedCase {
  const char* name;
  Bytes file;
};

std::vector<MalformedCase> MalformedCases() {
  const Bytes good = MakeJpeg(JpegRecipe());
  JpegRecipe arithmetic, cmyk, twelve_bit;
  arithmetic.arithmetic = true;
  cmyk.components = 4;
  twelve_bit.precision = 12;
  Bytes bad_sof = good;
  // Looks for the baseline frame header, starting past the two-byte start marker. The component
  // count sits 9 bytes from the marker: 2 for the marker, 2 length, 1 precision, 2 height and 2
  // width. The loop bound keeps that write inside the file.
  for (size_t i = 2; i + 9 < bad_sof.size(); ++i) {
    if (bad_sof[i] == 0xFF && bad_sof[i + 1] == 0xC0) {
      bad_sof[i + 9] = 0;  // number of components: 0
      break;
    }
  }
  return {
      {"single_byte", {0xFF}},
      {"end_of_image_marker", {0xFF, 0xD9, 0xFF, 0xD8}},
      {"signature_only", {0xFF, 0xD8}},
      {"cut_in_the_header", Bytes(good.begin(), good.begin() + 40)},
      {"zero_components", bad_sof},
      {"arithmetic_coding", MakeJpeg(arithmetic)},
      {"cmyk", MakeJpeg(cmyk)},
      {"twelve_bit", MakeJpeg(twelve_bit)},
  };
}

class JpgMalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(JpgMalformedTest, FailsSilently) {
  PackedPixelFile ppf;
  // Capture starts before decoding and is read after it, so a rejected file must report failure
  // through the status alone.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Decode(GetParam().file, &ppf));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// GoogleTest builds the table when it registers the tests, so MakeJpeg runs for these cases before
// any test body does.
INSTANTIATE_TEST_SUITE_P(Table, JpgMalformedTest, testing::ValuesIn(MalformedCases()),
                         [](const testing::TestParamInfo<MalformedCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace extras
}  // namespace jxl
