/*
 * Checks the GIF reader on files built in memory, from single images to animations and malformed
 * input. Most tests inspect the PackedPixelFile directly: crop rectangles, blend modes, reference
 * slots, colour bytes and the separate alpha plane. Others encode the result to JPEG XL and decode
 * it into full canvases, which shows that the layers composite correctly, in two cases against
 * ImageMagick. The memory tests run the reader in a child process, because the address-space limit
 * they set must not reach the other tests.
 */
#include "jxl/extras/dec/gif.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "jxl/extras/dec/tests/gif_builder.h"
#include "jxl/extras/dec/tests/jxl_roundtrip.h"
#include "jxl/extras/dec/tests/test_support.h"

namespace jxl {
namespace extras {
namespace {

using test::AsSpan;
using test::Bytes;
using test::GifColor;
using test::GifImage;
using test::MakeGif;
using test::SolidGifImage;

// Compared with the whole of stderr, so the final newline counts and no other output may accompany
// it.
constexpr char kDisposeToZeroMessage[] =
    "GIF with dispose-to-0 is not supported for non-full or blended frames\n";
const std::vector<GifColor> kMap = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
// Positions in kMap, so their order must follow that table. Images with a local table give these
// numbers other colours.
constexpr uint8_t kRed = 0, kGreen = 1, kBlue = 2, kWhite = 3;

Status Decode(const Bytes& file, PackedPixelFile* ppf, const SizeConstraints* limits = nullptr) {
  return DecodeImageGIF(AsSpan(file), ColorHints(), ppf, limits);
}

// Copies the whole pixel buffer, so comparisons with a packed list of samples also require that
// rows carry no padding.
Bytes PixelBytes(const PackedImage& image) {
  const uint8_t* p = static_cast<const uint8_t*>(image.pixels());
  return Bytes(p, p + image.pixels_size);
}

Bytes Rgb(size_t count, const GifColor& c) {
  Bytes out;
  for (size_t i = 0; i < count; ++i) out.insert(out.end(), {c.r, c.g, c.b});
  return out;
}

TEST(GifReaderTest, StillImageCoveringTheScreen) {
  GifImage image = SolidGifImage(0, 0, 2, 2, kBlue, 0);
  image.indices[3] = kWhite;
  // The raster holds only blue and white, so declaring green transparent affects no pixel. The
  // alpha_bits check below fails if the reader goes by the declaration instead of the pixels.
  image.transparent = kGreen;  // declared but unused: no alpha
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(MakeGif(2, 2, kMap, 0, {image}), &ppf));
  EXPECT_FALSE(ppf.info.have_animation);
  EXPECT_EQ(ppf.info.xsize, 2u);
  EXPECT_EQ(ppf.info.num_color_channels, 3u);
  EXPECT_EQ(ppf.info.bits_per_sample, 8u);
  EXPECT_EQ(ppf.info.alpha_bits, 0u);
  EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_SRGB);
  ASSERT_EQ(ppf.frames.size(), 1u);
  const PackedFrame& frame = ppf.frames[0];
  EXPECT_FALSE(frame.frame_info.layer_info.have_crop);
  // SolidGifImage wrote a delay of 10, yet a file with a single image is no animation and its
  // frame must have no duration.
  EXPECT_EQ(frame.frame_info.duration, 0u);
  EXPECT_TRUE(frame.extra_channels.empty());
  Bytes expected = Rgb(3, kMap[kBlue]);
  const Bytes white = Rgb(1, kMap[kWhite]);
  expected.insert(expected.end(), white.begin(), white.end());
  EXPECT_EQ(PixelBytes(frame.color), expected);
}

TEST(GifReaderTest, TransparentPixelsBecomeAnAlphaImage) {
  GifImage image = SolidGifImage(0, 0, 2, 1, kRed, 0);
  image.indices[1] = kWhite;
  image.transparent = kWhite;
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(MakeGif(2, 1, kMap, 0, {image}), &ppf));
  EXPECT_EQ(ppf.info.alpha_bits, 8u);
  // Alpha is announced through info.alpha_bits alone, while its samples are in the frame's first
  // extra channel.
  EXPECT_TRUE(ppf.extra_channels_info.empty());
  const PackedFrame& frame = ppf.frames[0];
  EXPECT_EQ(frame.color.format.num_channels, 3u);
  // The second pixel is white in the palette, but a transparent pixel is stored as black with
  // alpha 0.
  EXPECT_EQ(PixelBytes(frame.color), (Bytes{255, 0, 0, 0, 0, 0}));
  ASSERT_EQ(frame.extra_channels.size(), 1u);
  EXPECT_EQ(PixelBytes(frame.extra_channels[0]), (Bytes{255, 0}));
}

// A still image smaller than its screen is a layer at its place, so the file can be encoded.
TEST(GifReaderTest, StillImageSmallerThanTheScreenIsACroppedLayer) {
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(MakeGif(6, 5, kMap, 0, {SolidGifImage(2, 1, 3, 2, kGreen, 0)}), &ppf));
  EXPECT_EQ(ppf.info.xsize, 6u);
  const JxlLayerInfo& layer = ppf.frames.at(0).frame_info.layer_info;
  EXPECT_TRUE(layer.have_crop);
  EXPECT_EQ(layer.crop_x0, 2);
  EXPECT_EQ(layer.crop_y0, 1);
  EXPECT_EQ(layer.xsize, 3u);
  EXPECT_EQ(layer.ysize, 2u);
  EXPECT_EQ(layer.blend_info.blendmode, JXL_BLEND_REPLACE);

  const std::optional<Bytes> jxl = test::EncodeLossless(ppf);
  ASSERT_TRUE(jxl.has_value());
  const std::optional<test::DecodedAnimation> decoded = test::DecodeCoalesced(*jxl);
  ASSERT_TRUE(decoded.has_value());
  const std::vector<uint16_t>& canvas = decoded->frames.at(0);
  // The layer at (2, 1) of size 3 x 2 covers columns 2 to 4 and rows 1 to 2. Samples are
  // interleaved by three on a canvas 6 wide, so (2, 1) starts at sample (1 * 6 + 2) * 3 = 24.
  for (int y = 1; y < 3; ++y) {
    for (int x = 2; x < 5; ++x) {
      const uint16_t* p = &canvas[(y * 6 + x) * 3];
      EXPECT_EQ(p[0], 0);
      EXPECT_EQ(p[1], 255);
      EXPECT_EQ(p[2], 0);
    }
  }
}

TEST(GifAnimationTest, PartialFrameAfterAKeptFrameBlendsOverIt) {
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(MakeGif(4, 4, kMap, 0,
                             {SolidGifImage(0, 0, 4, 4, kRed, 1, 7),
                              SolidGifImage(1, 2, 2, 1, kBlue, 1, 20)}),
                     &ppf));
  EXPECT_TRUE(ppf.info.have_animation);
  // GIF delays are in hundredths of a second, so at 100 ticks per second the delays 7 and 20 carry
  // over unchanged as durations.
  EXPECT_EQ(ppf.info.animation.tps_numerator, 100u);
  EXPECT_EQ(ppf.info.animation.tps_denominator, 1u);
  ASSERT_EQ(ppf.frames.size(), 2u);
  const JxlFrameHeader& first = ppf.frames[0].frame_info;
  EXPECT_EQ(first.duration, 7u);
  EXPECT_FALSE(first.layer_info.have_crop);
  EXPECT_EQ(first.layer_info.blend_info.blendmode, JXL_BLEND_REPLACE);
  EXPECT_EQ(first.layer_info.blend_info.source, 0u);
  // Disposal 1 keeps the picture, so the first frame is saved in slot 1, and the second must name
  // the same slot as its blend source.
  EXPECT_EQ(first.layer_info.save_as_reference, 1u);
  const JxlFrameHeader& second = ppf.frames[1].frame_info;
  EXPECT_EQ(second.duration, 20u);
  EXPECT_TRUE(second.layer_info.have_crop);
  EXPECT_EQ(second.layer_info.crop_x0, 1);
  EXPECT_EQ(second.layer_info.crop_y0, 2);
  EXPECT_EQ(second.layer_info.xsize, 2u);
  EXPECT_EQ(second.layer_info.ysize, 1u);
  EXPECT_EQ(second.layer_info.blend_info.blendmode, JXL_BLEND_BLEND);
  EXPECT_EQ(second.layer_info.blend_info.source, 1u);
  // The frame holds just its own two pixels; the red surroundings come from the reference when the
  // file is composited.
  EXPECT_EQ(PixelBytes(ppf.frames[1].color), Rgb(2, kMap[kBlue]));
}

TEST(GifAnimationTest, RestoreToBackgroundMergesWithTheNextFrame) {
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(MakeGif(8, 8, kMap, 0,
                             {SolidGifImage(0, 0, 8, 8, kRed, 1),
                              SolidGifImage(1, 1, 2, 2, kGreen, 2),
                              SolidGifImage(4, 3, 2, 2, kBlue, 1)}),
                     &ppf));
  ASSERT_EQ(ppf.frames.size(), 3u);
  const JxlLayerInfo& layer = ppf.frames[2].frame_info.layer_info;
  // Disposal 2 clears (1, 1) to (2, 2), and the next image covers (4, 3) to (5, 4). One frame has
  // to do both, so its crop is the union, columns 1 to 5 and rows 1 to 4, which is 5 x 4.
  EXPECT_EQ(layer.crop_x0, 1);
  EXPECT_EQ(layer.crop_y0, 1);
  EXPECT_EQ(layer.xsize, 5u);
  EXPECT_EQ(layer.ysize, 4u);
  // Blending would let the green square show through the transparent pixels, so the merged frame
  // has to replace what it covers.
  EXPECT_EQ(layer.blend_info.blendmode, JXL_BLEND_REPLACE);
  // Inside the union: the cleared square is transparent, the rest keeps the red picture.
  const PackedFrame& frame = ppf.frames[2];
  ASSERT_EQ(frame.extra_channels.size(), 1u);
  // Offsets are relative to the crop, with a stride of 5: screen pixel (4, 3) is column 3 of row
  // 2, at index 2 * 5 + 3 = 13.
  const uint8_t* alpha = static_cast<const uint8_t*>(frame.extra_channels[0].pixels());
  const uint8_t* rgb = static_cast<const uint8_t*>(frame.color.pixels());
  EXPECT_EQ(alpha[0], 0);          // (1, 1): cleared
  EXPECT_EQ(alpha[2], 255);        // (3, 1): never covered by the disposed image
  EXPECT_EQ(rgb[2 * 3 + 0], 255);  // still red
  EXPECT_EQ(alpha[2 * 5 + 3], 255);  // (4, 3): the new blue image
  EXPECT_EQ(rgb[(2 * 5 + 3) * 3 + 2], 255);
}

TEST(GifAnimationTest, PartialFrameWithoutAReferenceIsRefusedWithTheMessage) {
  // The first image leaves part of the screen uncovered and has no earlier frame to rest on.
  const Bytes partial_first =
      MakeGif(4, 4, kMap, 0,
              {SolidGifImage(0, 0, 2, 2, kRed, 1), SolidGifImage(0, 0, 4, 4, kRed, 1)});
  // Here the first image fills the screen, but disposal 0 does not make it a reference as disposal
  // 1 does, so the partial second image is refused too.
  const Bytes partial_after_unspecified =
      MakeGif(4, 4, kMap, 0,
              {SolidGifImage(0, 0, 4, 4, kRed, 0), SolidGifImage(1, 1, 2, 2, kBlue, 1)});
  for (const Bytes& file : {partial_first, partial_after_unspecified}) {
    PackedPixelFile ppf;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Decode(file, &ppf));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kDisposeToZeroMessage);
  }
}

TEST(GifAnimationTest, OutOfRangeBackgroundIsTransparentBlack) {
  PackedPixelFile ppf;
  // kMap has entries 0 to 3, so 4 is the first background index outside it. The second image
  // clears pixel 0 and the third draws pixel 3, so the merged frame spans the full row and pixel 0
  // shows the background.
  ASSERT_TRUE(Decode(MakeGif(4, 1, kMap, /*background_index=*/4,
                             {SolidGifImage(0, 0, 4, 1, kRed, 1),
                              SolidGifImage(0, 0, 1, 1, kBlue, 2),
                              SolidGifImage(3, 0, 1, 1, kWhite, 1)}),
                     &ppf));
  const PackedFrame& merged = ppf.frames.at(2);  // from (0, 0) to (3, 0)
  EXPECT_EQ(PixelBytes(merged.color).at(0), 0);
  EXPECT_EQ(PixelBytes(merged.extra_channels.at(0)), (Bytes{0, 255, 255, 255}));
}

TEST(GifAnimationTest, EveryFrameGetsAlphaOnceOneHasIt) {
  GifImage first = SolidGifImage(0, 0, 2, 2, kRed, 1);
  first.indices[0] = kWhite;
  first.transparent = kWhite;
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(MakeGif(2, 2, kMap, 0, {first, SolidGifImage(0, 0, 2, 2, kBlue, 1),
                                             SolidGifImage(0, 0, 1, 1, kGreen, 1)}),
                     &ppf));
  ASSERT_EQ(ppf.frames.size(), 3u);
  EXPECT_EQ(ppf.info.alpha_bits, 8u);
  // Neither later image has transparent pixels, yet each must carry an opaque alpha plane of its
  // own size, 4 samples and 1 sample, because alpha is declared once for the whole file.
  EXPECT_EQ(PixelBytes(ppf.frames[1].extra_channels.at(0)), Bytes(4, 255));
  EXPECT_EQ(PixelBytes(ppf.frames[2].extra_channels.at(0)), Bytes(1, 255));
}

// 14 bytes declaring a 65535 x 65535 screen and no image.
Bytes HugeScreenWithoutImages() {
  Bytes file = test::ToBytes("GIF89a");
  // Width and height are 0xFFFF each, the next three bytes declare no colour table, and the
  // trailer follows at once: 6 + 8 = 14 bytes.
  file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x3B});
  return file;
}

TEST(GifReaderTest, ScreenWithoutImagesHasNoFramesAndNoCanvas) {
  const Bytes file = HugeScreenWithoutImages();
  ASSERT_EQ(file.size(), 14u);
  PackedPixelFile ppf;
  EXPECT_TRUE(Decode(file, &ppf));
  EXPECT_TRUE(ppf.frames.empty());
}

// Found by the jxl_dec_gif fuzz target: a 65023 x 33023 image descriptor followed by no image
// data at all, for which giflib would allocate a 2 GiB raster before reading any.
const Bytes kImageWithoutData = {0x47, 0x49, 0x46, 0x04, 0xc7, 0x00, 0x40, 0x00, 0x00, 0x00, 0x3b, 0x00,
                                 0x00, 0x2c, 0x47, 0x49, 0x00, 0xf7, 0xff, 0xfd, 0xff, 0x80, 0x00, 0x00};
// Found likewise: an 18935 x 65280 descriptor behind an extension whose first sub-block is empty
// (giflib reads one more sub-block chain after it).
const Bytes kImageBehindEmptyExtension = {
    0x47, 0x49, 0x46, 0x04, 0x47, 0x21, 0xf9, 0x04, 0x47, 0x36, 0x46, 0x04, 0x47, 0x21,
    0x49, 0x00, 0x00, 0x2c, 0x47, 0x49, 0x00, 0x00, 0xf7, 0x49, 0x00, 0xff, 0x00, 0x00};

#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory does not fit under an address cap
// Exit status of reading `file` with the address space capped 1 GiB above what the process
// already uses: 0 when it succeeds with no frames, or fails when `want_success` is false.
int DecodeWithAddressCap(const Bytes& file, bool want_success = true) {
  // Status 2 means that the limit could not be set up, which keeps such a failure apart from a
  // wrong result of the reader, status 1.
  long pages = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 2;
  const bool read = fscanf(statm, "%ld", &pages) == 1;
  fclose(statm);
  if (!read) return 2;
  // The first field of statm is the total mapped size in pages. Measuring it first leaves the same
  // 1 GiB of headroom however much the test binary already maps.
  const rlim_t cap = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{1} << 30);
  // The hard limit is lowered as well, and an unprivileged process cannot raise it again, so call
  // this only in a process that is about to exit.
  const rlimit limit{cap, cap};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
  PackedPixelFile ppf;
  if (!want_success) return Decode(file, &ppf) ? 1 : 0;
  return Decode(file, &ppf) && ppf.frames.empty() ? 0 : 1;
}

// A 17 GB canvas cannot be made under the cap, so reading the file must not try.
TEST(GifReaderDeathTest, ScreenWithoutImagesNeedsNoScreenSizedMemory) {
  const Bytes file = HugeScreenWithoutImages();
  // EXPECT_EXIT evaluates the statement in a child process, so the cap ends with it. _exit passes
  // the status on without running exit handlers under the cap.
  EXPECT_EXIT(_exit(DecodeWithAddressCap(file)), testing::ExitedWithCode(0), "");
}

// The descriptor alone must not make the reader allocate the image's raster.
TEST(GifReaderDeathTest, ImageLargerThanItsDataIsRefusedBeforeItsRasterIsMade) {
  for (const Bytes& file : {kImageWithoutData, kImageBehindEmptyExtension}) {
    EXPECT_EXIT(_exit(DecodeWithAddressCap(file, /*want_success=*/false)),
                testing::ExitedWithCode(0), "");
  }
}
#endif

// The composited pictures must match what ImageMagick shows for the same file.
void ExpectSameAsImageMagick(const Bytes& gif, size_t num_frames) {
  test::TempDir dir;
  const std::string path = dir.Path("anim.gif");
  test::WriteFileOrDie(path, gif);
  // -coalesce turns each frame into a full canvas, and rgba:- writes them to standard output as
  // raw 8-bit samples, one frame after another.
  const std::optional<Bytes> reference =
      test::RunCommand("convert '" + path + "' -coalesce -depth 8 rgba:-");
  ASSERT_TRUE(reference.has_value()) << "convert failed";
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(gif, &ppf));
  const std::optional<Bytes> jxl = test::EncodeLossless(ppf);
  ASSERT_TRUE(jxl.has_value());
  const std::optional<test::DecodedAnimation> decoded = test::DecodeCoalesced(*jxl);
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->frames.size(), num_frames);
  const size_t pixels = size_t{decoded->xsize} * decoded->ysize;
  // The loops below index both buffers by frame, pixel and channel without further checks, so the
  // sizes must match first. The check for 4 channels means that the GIF passed in must lead to
  // alpha.
  ASSERT_EQ(reference->size(), num_frames * pixels * 4);
  ASSERT_EQ(decoded->num_channels, 4u);
  for (size_t f = 0; f < num_frames; ++f) {
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t* want = reference->data() + (f * pixels + i) * 4;
      const uint16_t* got = decoded->frames[f].data() + i * 4;
      ASSERT_EQ(got[3], want[3]) << "frame " << f << " pixel " << i;
      // The colour beneath a fully transparent pixel is invisible and may differ between the two
      // programs, so only its alpha is compared.
      if (want[3] == 0) continue;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(got[c], want[c]) << "frame " << f << " pixel " << i;
    }
  }
}

TEST(GifAnimationTest, RestoreToBackgroundClearsOnlyTheDisposedArea) {
  // The cleared corner and the new image lie in opposite corners, so their union is the whole 16 x
  // 16 screen. A reader that cleared the union instead of the disposed 4 x 4 square would lose the
  // red between them.
  ExpectSameAsImageMagick(MakeGif(16, 16, kMap, 0,
                                  {SolidGifImage(0, 0, 16, 16, kRed, 1),
                                   SolidGifImage(0, 0, 4, 4, kGreen, 2),
                                   SolidGifImage(12, 12, 4, 4, kBlue, 1)}),
                          3);
}

TEST(GifAnimationTest, MixedDisposalsAndTransparencyMatchImageMagick) {
  GifImage base = SolidGifImage(0, 0, 8, 8, kRed, 1);
  // Because 7 % 3 is 1, this equals i % 3 and cycles through red, green and blue. White never
  // occurs, so the pixel set next, (1, 1), is the only transparent one.
  for (size_t i = 0; i < base.indices.size(); ++i) base.indices[i] = (i * 7) % 3;
  base.indices[9] = kWhite;
  base.transparent = kWhite;
  // Disposal 3 restores the picture from before this image, so neither its blue pixels nor its
  // holes, at screen (3, 3) and (4, 3), may affect later frames.
  GifImage holes = SolidGifImage(2, 2, 4, 4, kBlue, 3);
  holes.indices[5] = holes.indices[6] = kWhite;
  holes.transparent = kWhite;
  // Index 1 refers to the local table here, so these pixels are (40, 50, 60) and not green.
  // Disposal 2 then clears that 3 x 3 area while the next image is drawn at the far corner.
  GifImage local = SolidGifImage(4, 4, 3, 3, 1, 2);
  local.local_map = {{10, 20, 30}, {40, 50, 60}};
  ExpectSameAsImageMagick(MakeGif(8, 8, kMap, 2,
                                  {base, holes, local, SolidGifImage(0, 0, 2, 2, kGreen, 1),
                                   SolidGifImage(5, 1, 2, 3, kBlue, 1)}),
                          5);
}

struct MalformedCase {
  const char* name;
  Bytes file;
};

std::vector<MalformedCase> MalformedCases() {
  // The raster has 8 clear codes, 16 literals and an end code, 25 * 3 = 75 bits or 10 bytes.
  // Dropping the last 6 bytes of the file removes the trailer, the block terminator and 4 bytes of
  // this data.
  const Bytes good = MakeGif(4, 4, kMap, 0, {SolidGifImage(0, 0, 4, 4, kRed, 1)});
  GifImage bad_index = SolidGifImage(0, 0, 2, 1, 0, 1);
  bad_index.local_map = {{1, 2, 3}, {4, 5, 6}};
  // Two colours still use a code size of 2, so index 2 is an ordinary literal to the LZW decoder
  // and only a check against the table can reject it.
  bad_index.indices[1] = 2;  // the colour count
  GifImage bad_index_later = bad_index;
  // Moved to column 1, it fits a 3 x 1 screen behind a kept full frame. That frame serves as a
  // reference, so the failure comes from the index and not from the disposal message.
  bad_index_later.left = 1;
  Bytes wrong_magic = good;
  wrong_magic[2] = 'G';
  return {
      {"empty", {}},
      {"wrong_magic", wrong_magic},
      {"header_only", Bytes(good.begin(), good.begin() + 6)},
      {"truncated_raster", Bytes(good.begin(), good.end() - 6)},
      {"screen_0x0", MakeGif(0, 0, kMap, 0, {})},
      {"image_outside_the_screen", MakeGif(4, 4, kMap, 0, {SolidGifImage(3, 0, 2, 2, kRed, 1)})},
      {"image_width_0", MakeGif(4, 4, kMap, 0, {SolidGifImage(0, 0, 0, 2, kRed, 1)})},
      {"no_colour_table", MakeGif(2, 2, {}, 0, {SolidGifImage(0, 0, 2, 2, 0, 1)})},
      {"index_equal_to_colour_count", MakeGif(2, 1, kMap, 0, {bad_index})},
      {"image_larger_than_its_data", kImageWithoutData},
      {"image_behind_an_empty_extension", kImageBehindEmptyExtension},
      {"index_out_of_range_in_animation",
       MakeGif(3, 1, kMap, 0, {SolidGifImage(0, 0, 3, 1, kRed, 1), bad_index_later})},
  };
}

class GifMalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(GifMalformedTest, FailsSilently) {
  PackedPixelFile ppf;
  // Malformed input must fail without output, unlike the unsupported disposals above, which print
  // their message.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Decode(GetParam().file, &ppf));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, GifMalformedTest, testing::ValuesIn(MalformedCases()),
                         [](const testing::TestParamInfo<MalformedCase>& info) {
                           // googletest accepts only letters, digits and underscores in these
                           // names, and they must be unique within the table.
                           return info.param.name;
                         });

TEST(GifReaderTest, PixelLimitCountsTheScreenAndEveryImage) {
  const Bytes file = MakeGif(4, 4, kMap, 0, {SolidGifImage(0, 0, 4, 4, kRed, 1),
                                             SolidGifImage(0, 0, 4, 4, kBlue, 1)});
  SizeConstraints limits;
  limits.max_pixels = 47;  // 16 + 16 + 16 are needed
  PackedPixelFile ppf;
  EXPECT_FALSE(Decode(file, &ppf, &limits));
  // The limit is inclusive: a total exactly equal to max_pixels is accepted.
  limits.max_pixels = 48;
  EXPECT_TRUE(Decode(file, &ppf, &limits));
}

}  // namespace
}  // namespace extras
}  // namespace jxl
