// Writer selection, the shared precondition checks and the metadata blob writers.
#include "jxl/extras/enc/encode.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "jxl/extras/enc/apng.h"
#include "jxl/extras/enc/exr.h"
#include "jxl/extras/enc/jpg.h"
#include "jxl/extras/enc/npy.h"
#include "jxl/extras/enc/pgx.h"
#include "jxl/extras/enc/pnm.h"
#include "jxl/extras/enc/tests/test_image.h"

namespace jxl::extras {
namespace {

using testing::Bytes;
using testing::MakeFile;

// These tests cover choosing a writer from a file extension, the blob writers that emit only
// metadata, and the precondition checks the writers share. The lookup tests compare the dynamic
// type of the returned encoder with that of the expected factory. The checks are then called
// directly, on a file from MakeFile with a few fields changed to hit a limit. TypeOf dereferences
// its argument, and typeid on a null pointer to a polymorphic class throws, so callers assert that
// the pointer is set first.
const std::type_info& TypeOf(const std::unique_ptr<Encoder>& encoder) { return typeid(*encoder); }

TEST(JxlEncFromExtension, PicksTheWriterOfEachExtensionInAnyCase) {
  const struct {
    const char* extension;
    std::unique_ptr<Encoder> (*expected)();
  } kCases[] = {
      {".png", GetAPNGEncoder}, {".apng", GetAPNGEncoder}, {".PNG", GetAPNGEncoder},
      {".Png", GetAPNGEncoder}, {".jpg", GetJPEGEncoder},  {".JPEG", GetJPEGEncoder},
      {".pgx", GetPGXEncoder},  {".ppm", GetPPMEncoder},   {".pnm", GetPNMEncoder},
      {".pgm", GetPGMEncoder},  {".pfm", GetPFMEncoder},   {".PAM", GetPAMEncoder},
      {".npy", GetNumPyEncoder},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.extension);
    const std::unique_ptr<Encoder> chosen = Encoder::FromExtension(c.extension);
    // Has to stop the test rather than merely record a failure, because TypeOf on the next line
    // dereferences the pointer.
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(TypeOf(chosen), TypeOf(c.expected()));
  }
  // The PNM-family writers share one class, told apart by what they accept.
  EXPECT_EQ(Encoder::FromExtension(".pgm")->AcceptedFormats().size(), 2u);
  EXPECT_EQ(Encoder::FromExtension(".pnm")->AcceptedFormats().size(), 4u);
  EXPECT_EQ(Encoder::FromExtension(".ppm")->AcceptedFormats()[0].num_channels, 3u);
}

TEST(JxlEncFromExtension, UnknownOrUnbuiltExtensionsGiveNone) {
  // The whole string must match once case is folded: a missing dot, a second dot or a trailing
  // space each gives no encoder, and the empty string is no special case.
  for (const char* extension : {"png", ".tif", "", ".exr", ".EXR", ".png ", "..png"}) {
    SCOPED_TRACE(extension);
    EXPECT_EQ(Encoder::FromExtension(extension), nullptr);
  }
  // Explains the .exr rows above: in this build the EXR factory returns null. A build that
  // includes that writer would fail both checks.
  EXPECT_EQ(GetEXREncoder(), nullptr);
}

TEST(JxlEncFromExtension, MetadataAliasesChooseTheSameBlob) {
  PackedPixelFile ppf = MakeFile({});
  ppf.metadata.exif = Bytes("EXIF");
  ppf.metadata.xmp = Bytes("<xmp/>");
  ppf.metadata.jumbf = Bytes("JUMB");
  const struct {
    const char* extension;
    const char* blob;
  } kCases[] = {{".exif", "EXIF"}, {".xmp", "<xmp/>"}, {".xml", "<xmp/>"},
                {".XML", "<xmp/>"}, {".jumb", "JUMB"}, {".jumbf", "JUMB"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.extension);
    auto encoder = Encoder::FromExtension(c.extension);
    ASSERT_NE(encoder, nullptr);
    // An empty list tells callers that the writer needs no particular pixel layout, since it
    // copies a blob and reads no samples.
    EXPECT_TRUE(encoder->AcceptedFormats().empty());
    EXPECT_FALSE(encoder->AcceptsCmyk());
    EncodedImage encoded;
    // The output starts with leftover content, so the checks below show that Encode replaces an
    // earlier result instead of adding to it: three entries become one and the ICC bytes go.
    encoded.icc = Bytes("icc");
    encoded.bitstreams.resize(3);  // extra entries are dropped
    ASSERT_TRUE(encoder->Encode(ppf, &encoded, nullptr));
    ASSERT_EQ(encoded.bitstreams.size(), 1u);
    EXPECT_EQ(testing::Text(encoded.bitstreams[0]), c.blob);
    EXPECT_TRUE(encoded.icc.empty());
  }
}

TEST(JxlEncMetadata, EmptyBlobGivesOneEmptyBitstream) {
  EncodedImage encoded;
  // Absent metadata counts as success, so a caller has to look at the size of the bitstream to
  // learn whether there was a blob.
  ASSERT_TRUE(Encoder::FromExtension(".xmp")->Encode(MakeFile({}), &encoded, nullptr));
  ASSERT_EQ(encoded.bitstreams.size(), 1u);
  EXPECT_TRUE(encoded.bitstreams[0].empty());
}

TEST(JxlEncMetadata, RefusesAFileTheImageWritersWouldRefuse) {
  PackedPixelFile ppf = MakeFile({});
  ppf.metadata.exif = Bytes("EXIF");
  // The blob writer touches no pixels but still applies the basic info check, which refuses
  // orientations such as this one.
  ppf.info.orientation = JXL_ORIENT_ROTATE_90_CW;
  EncodedImage encoded;
  EXPECT_FALSE(Encoder::FromExtension(".exif")->Encode(ppf, &encoded, nullptr));
}

TEST(JxlEncList, NamesTheListedWritersOnly) {
  // Being listed and being reachable differ: .pgm, .npy and the metadata extensions all yield
  // encoders, yet the list leaves them out.
  EXPECT_EQ(ListOfEncodeCodecs(), "PPM, PNM, PFM, PAM, PGX, PNG, APNG, JPEG");
}

TEST(JxlEncVerify, BasicInfo) {
  const struct {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so each row can carry its own
    // edit.
    void (*change)(JxlBasicInfo*);
    bool ok;
  } kCases[] = {
      {"plain", [](JxlBasicInfo*) {}, true},
      {"grey", [](JxlBasicInfo* i) { i->num_color_channels = 1; }, true},
      {"zero width", [](JxlBasicInfo* i) { i->xsize = 0; }, false},
      {"zero height", [](JxlBasicInfo* i) { i->ysize = 0; }, false},
      {"two colour channels", [](JxlBasicInfo* i) { i->num_color_channels = 2; }, false},
      {"alpha of other depth", [](JxlBasicInfo* i) { i->alpha_bits = 16; }, false},
      {"alpha of same depth", [](JxlBasicInfo* i) { i->alpha_bits = 8; }, true},
      {"rotated", [](JxlBasicInfo* i) { i->orientation = JXL_ORIENT_ROTATE_180; }, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Rebuilt for each row so that one edit cannot leak into the next. The file has 8-bit colour,
    // which is why alpha_bits 8 passes and 16 fails.
    PackedPixelFile ppf = MakeFile({});
    c.change(&ppf.info);
    EXPECT_EQ(static_cast<bool>(Encoder::VerifyBasicInfo(ppf.info)), c.ok);
  }
}

TEST(JxlEncVerify, FormatIgnoresByteOrderOnlyForBytes) {
  const auto pgm = GetPGMEncoder();  // accepts big-endian 8- and 16-bit grey
  const auto pfm = GetPFMEncoder();
  // A one-byte sample has no byte order, so little-endian matches the big-endian entry in the
  // writer's list.
  EXPECT_TRUE(pgm->VerifyFormat({1, JXL_TYPE_UINT8, JXL_LITTLE_ENDIAN, 0}));
  EXPECT_TRUE(pgm->VerifyFormat({1, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 7}));  // align ignored
  EXPECT_FALSE(pgm->VerifyFormat({1, JXL_TYPE_UINT16, JXL_LITTLE_ENDIAN, 0}));
  EXPECT_TRUE(pgm->VerifyFormat({1, JXL_TYPE_UINT16, JXL_BIG_ENDIAN, 0}));
  EXPECT_FALSE(pgm->VerifyFormat({3, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, 0}));
  // For wider samples the order is compared as written: native is not resolved to the host's
  // order, so it fails even on a little-endian machine.
  EXPECT_FALSE(pfm->VerifyFormat({1, JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0}));
  EXPECT_TRUE(pfm->VerifyFormat({3, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN, 0}));
  const auto exif = Encoder::FromExtension(".exif");  // accepts no pixels at all
  EXPECT_FALSE(exif->VerifyFormat({1, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, 0}));
}

TEST(JxlEncVerify, BitDepthPerDataType) {
  // The rows pin the edges. UINT8 takes 1 to 8 bits without exponent bits, UINT16 takes 9 to 16,
  // so 8-bit data must come as bytes, and FLOAT16 stops at 16 bits with 5 exponent bits. FLOAT is
  // not checked, hence the 99 and 99 row.
  const struct {
    JxlDataType type;
    uint32_t bits, exponent_bits;
    bool ok;
  } kCases[] = {
      {JXL_TYPE_UINT8, 8, 0, true},    {JXL_TYPE_UINT8, 1, 0, true},
      {JXL_TYPE_UINT8, 0, 0, false},   {JXL_TYPE_UINT8, 9, 0, false},
      {JXL_TYPE_UINT8, 8, 1, false},   {JXL_TYPE_UINT16, 8, 0, false},
      {JXL_TYPE_UINT16, 9, 0, true},   {JXL_TYPE_UINT16, 16, 0, true},
      {JXL_TYPE_UINT16, 17, 0, false}, {JXL_TYPE_FLOAT16, 16, 5, true},
      {JXL_TYPE_FLOAT16, 16, 6, false}, {JXL_TYPE_FLOAT16, 17, 5, false},
      {JXL_TYPE_FLOAT, 32, 8, true},   {JXL_TYPE_FLOAT, 99, 99, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << c.bits << " " << c.exponent_bits);
    EXPECT_EQ(static_cast<bool>(Encoder::VerifyBitDepth(c.type, c.bits, c.exponent_bits)), c.ok);
  }
}

TEST(JxlEncVerify, ImageSizeNeedsPackedRowsAndTheRightChannels) {
  PackedPixelFile ppf = MakeFile({.xsize = 4, .ysize = 4});
  const PackedImage& image = ppf.frames[0].color;
  EXPECT_TRUE(Encoder::VerifyImageSize(image, ppf.info));
  ppf.info.alpha_bits = 8;  // colour image lacks the alpha channel
  EXPECT_FALSE(Encoder::VerifyImageSize(image, ppf.info));
  ppf.info.alpha_bits = 0;
  // Two RGB pixels need 6 bytes, but the rows keep the 12-byte stride of the 4-pixel image.
  ASSERT_TRUE(ppf.frames[0].color.ShrinkTo(2, 2));  // rows now longer than the pixels
  EXPECT_FALSE(Encoder::VerifyImageSize(ppf.frames[0].color, ppf.info));
  // Three RGB pixels take 9 bytes and alignment to 4 pads each row to 12, so the same check fails
  // without any shrinking.
  PackedImage aligned = testing::MakeImage(3, 2, {3, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, 4});
  EXPECT_FALSE(Encoder::VerifyImageSize(aligned, ppf.info));
}

TEST(JxlEncVerify, PackedImageChecksFormatAndDepthToo) {
  const auto ppm = GetPPMEncoder();
  PackedPixelFile ppf = MakeFile({.type = JXL_TYPE_UINT16, .bits = 12});
  EXPECT_TRUE(ppm->VerifyPackedImage(ppf.frames[0].color, ppf.info));
  ppf.info.bits_per_sample = 8;  // 8 bits cannot come in 16-bit samples
  EXPECT_FALSE(ppm->VerifyPackedImage(ppf.frames[0].color, ppf.info));
  // The depth is valid for 16-bit samples here, which leaves the byte order as the only reason to
  // refuse.
  PackedPixelFile little = MakeFile({.type = JXL_TYPE_UINT16, .endianness = JXL_LITTLE_ENDIAN,
                                     .bits = 16});
  EXPECT_FALSE(ppm->VerifyPackedImage(little.frames[0].color, little.info));
}

}  // namespace
}  // namespace jxl::extras
