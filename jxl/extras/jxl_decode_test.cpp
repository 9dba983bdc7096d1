// JPEG XL decoding into a packed pixel file, checked against the samples the fixture writer fed in.
#include <gtest/gtest.h>
#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/thread_parallel_runner_cxx.h>

#include <cstring>

#include "jxl/extras/box_collector.h"
#include "jxl/extras/dec/jxl.h"
#include "jxl/extras/test_fixture.h"

namespace jxl {
namespace extras {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// A test names its file in MakeJxl and passes the same name to RawSamples to get back the samples
// that went into it, so the two names must match.
class JxlDecodeTest : public test::FixtureTest {};

// The visible samples of an image, rows without padding.
std::vector<uint8_t> Pixels(const PackedImage& image) {
  const uint8_t* p = static_cast<const uint8_t*>(image.pixels());
  // pixel_stride counts bytes per pixel, so a row of 7 RGB8 pixels holds 21 bytes. image.stride is
  // the distance between row starts and may be larger; copying whole strides would bring padding
  // into the comparison.
  const size_t row = image.xsize * image.pixel_stride;
  std::vector<uint8_t> out;
  for (size_t y = 0; y < image.ysize; ++y) {
    out.insert(out.end(), p + y * image.stride, p + y * image.stride + row);
  }
  return out;
}

// 8-bit samples as little-endian 16-bit ones of the same value.
std::vector<uint8_t> Widen(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  // The low byte comes first, so 200 becomes {200, 0}. This matches decoder output only for
  // little-endian UINT16 in the codestream's own range, where the value isn't scaled up.
  for (uint8_t b : bytes) out.insert(out.end(), {b, 0});
  return out;
}

// Works on its own copy, so the caller's samples stay as they were. The bound i + 1 < size()
// leaves an odd last byte in place and, unlike size() - 1, doesn't wrap round for an empty vector.
std::vector<uint8_t> SwapPairs(std::vector<uint8_t> bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

// The arguments follow the field order of JxlPixelFormat, which is initialised by position. An
// align of 0 asks for no row alignment.
JxlPixelFormat Format(uint32_t channels, JxlDataType type,
                      JxlEndianness endianness = JXL_LITTLE_ENDIAN, size_t align = 0) {
  return {channels, type, endianness, align};
}

// Samples in the codestream's own range, as the fixture feeds them.
JXLDecompressParams CodestreamDepth(std::vector<JxlPixelFormat> formats) {
  JXLDecompressParams params;
  params.accepted_formats = std::move(formats);
  // With this setting a 12-bit sample of 4095 comes out as 4095 in a UINT16 buffer instead of
  // being stretched to 65535, which is what lets the tests compare bytes directly. The two zeros
  // are the custom depth fields, which don't apply here.
  params.output_bitdepth = {JXL_BIT_DEPTH_FROM_CODESTREAM, 0, 0};
  return params;
}

// Reorders the arguments of DecodeImageJXL so that the rarely needed ones can be left out. A
// non-null jpeg asks for the original JPEG file to be rebuilt instead of for pixels.
bool Decode(const std::vector<uint8_t>& file, const JXLDecompressParams& params,
            PackedPixelFile* ppf, const SizeConstraints* constraints = nullptr,
            std::vector<uint8_t>* jpeg = nullptr, size_t* decoded_bytes = nullptr) {
  return DecodeImageJXL(file.data(), file.size(), params, decoded_bytes, ppf, jpeg, constraints);
}

// One lossless round trip: args describe the image to write, and format is the single format
// offered to the decoder, so it leaves no choice to make.
struct ExactCase {
  const char* label;
  const char* args;
  JxlPixelFormat format;
  bool big_endian_out;  // compare against the fed samples byte-swapped
};

TEST_F(JxlDecodeTest, DecodedSamplesEqualWhatWasEncoded) {
  // The table varies channel count, depth, byte order and sample type. Depths below the container
  // size keep their small values: a 3-bit sample stays within 0 to 7 in its byte. The 16-bit float
  // image is read back as 32-bit floats, so equality needs fed values that a half float holds
  // exactly.
  const ExactCase cases[] = {
      {"rgb8", "--size 7x5", Format(3, JXL_TYPE_UINT8), false},
      {"grey12", "--size 6x4 --channels 1 --bits 12", Format(1, JXL_TYPE_UINT16), false},
      {"rgba16", "--size 5x3 --bits 16 --alpha", Format(4, JXL_TYPE_UINT16), false},
      {"grey_alpha3", "--size 9x2 --channels 1 --bits 3 --alpha", Format(2, JXL_TYPE_UINT8), false},
      {"rgb10_big_endian", "--size 4x4 --bits 10", Format(3, JXL_TYPE_UINT16, JXL_BIG_ENDIAN), true},
      {"rgb8_native", "--size 5x3", Format(3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN), false},
      {"float32", "--size 4x3 --float", Format(3, JXL_TYPE_FLOAT), false},
      {"float16_stored", "--size 4x3 --float --bits 16 --alpha", Format(4, JXL_TYPE_FLOAT), false},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = std::string(c.label) + ".jxl";
    const std::vector<uint8_t> file = MakeJxl(name, c.args);
    // Both settings of use_image_callback must give identical bytes, so each file is decoded twice
    // into a fresh PackedPixelFile.
    for (const bool callback : {true, false}) {
      PackedPixelFile ppf;
      JXLDecompressParams params = CodestreamDepth({c.format});
      params.use_image_callback = callback;
      ASSERT_TRUE(Decode(file, params, &ppf));
      // An ASSERT rather than an EXPECT, because frames[0] is read right after it.
      ASSERT_EQ(ppf.frames.size(), 1u);
      const PackedImage& color = ppf.frames[0].color;
      EXPECT_EQ(color.format.num_channels, c.format.num_channels);
      const std::vector<uint8_t> fed = RawSamples(name, 0);
      // The fed samples are little-endian. A 10-bit 0x0123 is fed as 23 01 and must come out as 01
      // 23 when big-endian output was requested.
      EXPECT_EQ(Pixels(color), c.big_endian_out ? SwapPairs(fed) : fed);
    }
  }
}

TEST_F(JxlDecodeTest, ImageCallbackOnRunnerThreadsWritesEveryRun) {
  // The image is larger than a usual 256x256 group in both directions, 3 by 3 groups in all, so
  // the worker threads have separate regions to write at the same time. A run written to the wrong
  // place or lost shows up in the byte comparison.
  const std::vector<uint8_t> file = MakeJxl("big.jxl", "--size 700x520 --effort 1");
  auto runner = JxlThreadParallelRunnerMake(nullptr, 4);
  JXLDecompressParams params = CodestreamDepth({Format(3, JXL_TYPE_UINT8)});
  params.runner = JxlThreadParallelRunner;
  // params holds just a raw pointer, so the runner must outlive the Decode call. The function and
  // its opaque pointer belong together and must be set as a pair.
  params.runner_opaque = runner.get();
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(file, params, &ppf));
  EXPECT_EQ(Pixels(ppf.frames[0].color), RawSamples("big.jxl", 0));
}

TEST_F(JxlDecodeTest, BasicInformationFollowsTheChosenFormat) {
  const std::vector<uint8_t> file = MakeJxl("rgba.jxl", "--size 4x4 --bits 12 --alpha");
  {
    SCOPED_TRACE("writer without alpha: alpha becomes an extra channel");
    PackedPixelFile ppf;
    // Offering three channels for a file with alpha forces the decoder to deliver alpha as a
    // separate plane instead of interleaving it.
    ASSERT_TRUE(Decode(file, CodestreamDepth({Format(3, JXL_TYPE_UINT16)}), &ppf));
    EXPECT_EQ(ppf.info.alpha_bits, 0u);
    EXPECT_EQ(ppf.info.bits_per_sample, 12u);  // the codestream's depth
    ASSERT_EQ(ppf.extra_channels_info.size(), 1u);
    EXPECT_EQ(ppf.extra_channels_info[0].ec_info.type, JXL_CHANNEL_ALPHA);
    // The index refers to the codestream's own list of extra channels, where alpha is the first.
    EXPECT_EQ(ppf.extra_channels_info[0].index, 0u);
    ASSERT_EQ(ppf.frames[0].extra_channels.size(), 1u);
    const std::vector<uint8_t> fed = RawSamples("rgba.jxl", 0);
    std::vector<uint8_t> rgb, alpha;
    // The fed samples are interleaved RGBA with two bytes each, so a pixel takes 8 bytes: 0 to 5
    // are colour, 6 and 7 are alpha. Splitting them gives the two planes the decoder should
    // return.
    for (size_t i = 0; i < fed.size(); i += 8) {
      rgb.insert(rgb.end(), fed.begin() + i, fed.begin() + i + 6);
      alpha.insert(alpha.end(), fed.begin() + i + 6, fed.begin() + i + 8);
    }
    EXPECT_EQ(Pixels(ppf.frames[0].color), rgb);
    EXPECT_EQ(Pixels(ppf.frames[0].extra_channels[0]), alpha);
    EXPECT_TRUE(ppf.Validate());
  }
  {
    SCOPED_TRACE("depth from the pixel format");
    PackedPixelFile ppf;
    // output_bitdepth is left at its default here, so the reported depth follows the output type:
    // a half float has 16 bits, 5 of them exponent, although the file stores 12-bit integers.
    JXLDecompressParams params;
    params.accepted_formats = {Format(4, JXL_TYPE_FLOAT16)};
    ASSERT_TRUE(Decode(file, params, &ppf));
    EXPECT_EQ(ppf.info.bits_per_sample, 16u);
    EXPECT_EQ(ppf.info.exponent_bits_per_sample, 5u);
    EXPECT_EQ(ppf.info.alpha_bits, 16u);
    EXPECT_EQ(ppf.info.alpha_exponent_bits, 5u);
    EXPECT_TRUE(ppf.extra_channels_info.empty());
  }
  {
    SCOPED_TRACE("custom depth");
    PackedPixelFile ppf;
    JXLDecompressParams params;
    params.accepted_formats = {Format(4, JXL_TYPE_UINT16)};
    // 14 differs from both the file's 12 bits and the 16 bits of the container, so the checks
    // below can't pass by picking up either of those. The last 0 is the exponent size, which marks
    // integer samples.
    params.output_bitdepth = {JXL_BIT_DEPTH_CUSTOM, 14, 0};
    ASSERT_TRUE(Decode(file, params, &ppf));
    EXPECT_EQ(ppf.info.bits_per_sample, 14u);
    EXPECT_EQ(ppf.info.alpha_bits, 14u);
  }
}

// Blending onto a background trusts info.alpha_premultiplied to say what the samples hold.
TEST_F(JxlDecodeTest, PremultipliedAlphaIsKeptOrDividedOutAsAsked) {
  // Half red at half alpha, and an opaque pixel.
  const std::vector<uint8_t> fed = {64, 32, 0, 128, 200, 100, 50, 255};
  // The file has to exist before MakeJxl runs, since its arguments refer to it by path. Its 8
  // bytes are two pixels of four 8-bit channels.
  test::WriteTestFile(Path("pixels"), fed);
  const std::vector<uint8_t> file =
      MakeJxl("pm.jxl", "--size 2x1 --alpha --premultiplied --pixels " + Path("pixels"));
  {
    SCOPED_TRACE("kept");
    PackedPixelFile ppf;
    ASSERT_TRUE(Decode(file, CodestreamDepth({Format(4, JXL_TYPE_UINT8)}), &ppf));
    EXPECT_TRUE(ppf.info.alpha_premultiplied);
    EXPECT_EQ(Pixels(ppf.frames[0].color), fed);
  }
  {
    SCOPED_TRACE("divided out");
    PackedPixelFile ppf;
    JXLDecompressParams params = CodestreamDepth({Format(4, JXL_TYPE_UINT8)});
    params.unpremultiply_alpha = true;
    ASSERT_TRUE(Decode(file, params, &ppf));
    // The flag must change along with the samples; if it stayed set, later blending would treat
    // straight colour as already multiplied.
    EXPECT_FALSE(ppf.info.alpha_premultiplied);
    const std::vector<uint8_t> got = Pixels(ppf.frames[0].color);
    ASSERT_EQ(got.size(), fed.size());
    // Each colour value is multiplied by 255 / alpha: 64 * 255 / 128 is 127.5 and 32 * 255 / 128
    // is 63.75, hence 128 and 64. The opaque pixel doesn't change. The tolerance of 1 below
    // absorbs rounding.
    const uint8_t straight[] = {128, 64, 0, 128, 200, 100, 50, 255};
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], straight[i], 1) << i;
  }
}

TEST_F(JxlDecodeTest, GreyForAnRgbWriterIsWidened) {
  const std::vector<uint8_t> file = MakeJxl("grey.jxl", "--size 3x2 --channels 1");
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(file, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), &ppf));
  // The info must describe the pixels handed out, three colour channels, and not the single one in
  // the file; a writer would otherwise misread the buffer.
  EXPECT_EQ(ppf.info.num_color_channels, 3u);
  const std::vector<uint8_t> fed = RawSamples("grey.jxl", 0);
  std::vector<uint8_t> widened;
  for (uint8_t v : fed) widened.insert(widened.end(), {v, v, v});
  EXPECT_EQ(Pixels(ppf.frames[0].color), widened);
}

TEST_F(JxlDecodeTest, ExtraChannelsKeepTheirNamesDepthsAndSamples) {
  const std::vector<uint8_t> file =
      MakeJxl("ec.jxl", "--size 6x5 --bits 8 --alpha --ec depth:10:distance --ec selection:4");
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(file, CodestreamDepth({Format(4, JXL_TYPE_UINT16)}), &ppf));
  ASSERT_EQ(ppf.extra_channels_info.size(), 2u);
  // Alpha is extra channel 0 of the codestream and goes into the four-channel colour buffer, so it
  // is absent from this list and the first remaining entry has index 1.
  EXPECT_EQ(ppf.extra_channels_info[0].index, 1u);
  EXPECT_EQ(ppf.extra_channels_info[0].name, "distance");
  EXPECT_EQ(ppf.extra_channels_info[0].ec_info.bits_per_sample, 10u);
  EXPECT_EQ(ppf.extra_channels_info[1].ec_info.type, JXL_CHANNEL_SELECTION_MASK);
  EXPECT_EQ(ppf.extra_channels_info[1].name, "");
  const PackedFrame& frame = ppf.frames[0];
  ASSERT_EQ(frame.extra_channels.size(), 2u);
  // Asked for as UINT16 in the codestream's range, 8-bit and 4-bit samples keep their values.
  EXPECT_EQ(Pixels(frame.color), Widen(RawSamples("ec.jxl", 0)));
  // 10-bit samples are already fed as two bytes each and need no widening, while the 4-bit ones
  // below are fed as single bytes. The last argument picks the extra channel, again counted with
  // alpha as 0.
  EXPECT_EQ(Pixels(frame.extra_channels[0]), RawSamples("ec.jxl", 0, 1));
  EXPECT_EQ(Pixels(frame.extra_channels[1]), Widen(RawSamples("ec.jxl", 0, 2)));
}

TEST_F(JxlDecodeTest, FramesKeepNamesDurationsAndLayers) {
  // The first frame is saved in reference slot 1 and the second, a 4x3 patch at (2, 1), uses that
  // slot as its source. Without the save there would be nothing for the patch to be laid over.
  const std::string args =
      "--size 8x6 --animation 10 --frame name=first,duration=3,save=1 "
      "--frame name=second,duration=5,x0=2,y0=1,w=4,h=3,source=1";
  const std::vector<uint8_t> file = MakeJxl("anim.jxl", args);
  {
    SCOPED_TRACE("coalesced");
    PackedPixelFile ppf;
    ASSERT_TRUE(Decode(file, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), &ppf));
    ASSERT_EQ(ppf.frames.size(), 2u);
    EXPECT_EQ(ppf.frames[0].name, "first");
    EXPECT_EQ(ppf.frames[1].name, "second");
    EXPECT_EQ(ppf.frames[0].frame_info.duration, 3u);
    EXPECT_EQ(ppf.frames[1].frame_info.duration, 5u);
    // Coalescing composes each frame onto the full canvas, so the 4-pixel-wide patch comes back 8
    // pixels wide.
    EXPECT_EQ(ppf.frames[1].color.xsize, 8u);
    EXPECT_TRUE(ppf.frames[1].frame_info.is_last);
    // Outside the second layer the first frame shows through.
    const std::vector<uint8_t> first = RawSamples("anim.jxl", 0);
    const std::vector<uint8_t> shown = Pixels(ppf.frames[1].color);
    // The patch starts at y = 1, so row 0 lies wholly outside it. That row is 8 pixels of 3 bytes,
    // or 24 bytes, and must equal the first frame's.
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 8 * 3, shown.begin()));
  }
  {
    SCOPED_TRACE("layers as stored");
    PackedPixelFile ppf;
    JXLDecompressParams params = CodestreamDepth({Format(3, JXL_TYPE_UINT8)});
    // Without coalescing the patch arrives at its own size with its position in layer_info, and
    // its samples are the ones fed for frame 1, with nothing blended in.
    params.coalescing = false;
    ASSERT_TRUE(Decode(file, params, &ppf));
    ASSERT_EQ(ppf.frames.size(), 2u);
    const PackedFrame& layer = ppf.frames[1];
    EXPECT_TRUE(layer.frame_info.layer_info.have_crop);
    EXPECT_EQ(layer.frame_info.layer_info.crop_x0, 2);
    EXPECT_EQ(layer.color.xsize, 4u);
    EXPECT_EQ(layer.color.ysize, 3u);
    EXPECT_EQ(Pixels(layer.color), RawSamples("anim.jxl", 1));
  }
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A little-endian TIFF header with one Orientation entry of value `orientation`.
std::vector<uint8_t> TiffWithOrientation(uint8_t orientation) {
  // The directory starts at byte 8 with one entry, tag 0x0112 of type SHORT and count 1, and the
  // value sits at byte 18. Blobs for different orientations therefore differ in that single byte.
  return {0x49, 0x49, 0x2A, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
          orientation, 0, 0, 0, 0, 0};
}

TEST_F(JxlDecodeTest, MetadataBoxesAreCollected) {
  // An Exif box begins with a 4-byte big-endian offset to the TIFF header, counted from the end of
  // that field. Zero means the header follows at once.
  std::vector<uint8_t> exif = {0, 0, 0, 0};
  const std::vector<uint8_t> tiff = TiffWithOrientation(6);
  exif.insert(exif.end(), tiff.begin(), tiff.end());
  test::WriteTestFile(Path("exif"), exif);
  test::WriteTestFile(Path("xmp1"), Bytes("<first/>"));
  test::WriteTestFile(Path("xmp2"), Bytes("<second/>"));
  std::vector<uint8_t> big(200000);
  // i * 7 alone repeats after 256 bytes, so chunks swapped or written twice at a 65536-byte
  // distance would look right. Adding i / 251 makes bytes that far apart differ by 5 or 6.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + i / 251);
  test::WriteTestFile(Path("jumbf"), big);
  test::WriteTestFile(Path("jhgm"), Bytes("gain map bundle"));
  test::WriteTestFile(Path("iptc"), Bytes("iptc"));
  // Box types are four characters, so "xml " ends in a space and needs the quotes to stay one
  // argument. The abcd box has a type with no matching metadata field and must not disturb the
  // others.
  const std::string boxes = "--box Exif=" + Path("exif") + " --box 'xml =" + Path("xmp1") +
                            "' --box-after 'xml =" + Path("xmp2") + "' --box jumb=" +
                            Path("jumbf") + " --box jhgm=" + Path("jhgm") + " --box iptc=" +
                            Path("iptc") + " --box abcd=" + Path("iptc");
  // Stored and Brotli-compressed boxes must give the same metadata, so the expectations are shared
  // by both rounds.
  for (const char* compress : {"", " --compress-boxes"}) {
    SCOPED_TRACE(compress);
    const std::vector<uint8_t> file = MakeJxl("boxes.jxl", "--size 2x2 " + boxes + compress);
    PackedPixelFile ppf;
    ASSERT_TRUE(Decode(file, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), &ppf));
    EXPECT_EQ(ppf.metadata.exif, TiffWithOrientation(1));  // offset dropped, pixels oriented
    EXPECT_EQ(ppf.metadata.xmp, Bytes("<second/>"));       // a later box replaces an earlier one
    EXPECT_EQ(ppf.metadata.jumbf, big);
    EXPECT_EQ(ppf.metadata.jhgm, Bytes("gain map bundle"));
    EXPECT_EQ(ppf.metadata.iptc, Bytes("iptc"));

    JXLDecompressParams keep = CodestreamDepth({Format(3, JXL_TYPE_UINT8)});
    // Here the pixels are not turned, so the entry has to keep its 6 or the needed rotation would
    // be lost. The 4-byte offset is dropped all the same.
    keep.keep_orientation = true;
    PackedPixelFile kept;
    ASSERT_TRUE(Decode(file, keep, &kept));
    EXPECT_EQ(kept.metadata.exif, TiffWithOrientation(6));
  }
}

TEST_F(JxlDecodeTest, MalformedExifBoxesStayAsTheyAreWithAWarning) {
  struct Case {
    const char* label;
    std::vector<uint8_t> payload;
    const char* warning;
  };
  // The offset reads as 9. Of the 24 bytes, 4 are the offset field and 9 are skipped, which leaves
  // 11, one short of the 12 that HasTiffHeader needs.
  std::vector<uint8_t> bad_offset = {0, 0, 0, 9};
  bad_offset.resize(24, 0);
  // Padded to 24 bytes with a zero offset, so that length and offset are acceptable and the XX
  // header is the thing at fault.
  std::vector<uint8_t> not_tiff = {0, 0, 0, 0, 'X', 'X', 0, 0};
  not_tiff.resize(24, 0);
  const Case cases[] = {
      {"short", {0, 0, 0, 0, 0x49, 0x49, 0x2A, 0, 8, 0, 0, 0}, "Warning: invalid Exif length: 12\n"},
      {"offset", bad_offset, "Warning: invalid Exif offset: 9\n"},
      {"header", not_tiff, "Warning: invalid TIFF header in Exif\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::WriteTestFile(Path("exif"), c.payload);
    const std::vector<uint8_t> file = MakeJxl("exif.jxl", "--size 2x2 --box Exif=" + Path("exif"));
    PackedPixelFile ppf;
    CaptureStderr();
    // The result is kept and checked after the capture has ended. googletest allows one stderr
    // capture at a time, so leaving the test between the two calls would break the next capture.
    const bool ok = Decode(file, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), &ppf);
    EXPECT_EQ(GetCapturedStderr(), c.warning);
    EXPECT_TRUE(ok);
    // The payload is kept whole, including its 4 offset bytes, unlike a well-formed box, whose
    // offset is removed.
    EXPECT_EQ(ppf.metadata.exif, c.payload);
  }
}

// Runs a decoder over `file` collecting boxes with a small limit.
bool CollectBoxes(const std::vector<uint8_t>& file, size_t limit, PackedMetadata* metadata) {
  JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
  JxlDecoder* dec = decoder.get();
  EXPECT_EQ(JxlDecoderSubscribeEvents(dec, JXL_DEC_BOX), JXL_DEC_SUCCESS);
  // Makes the decoder hand out the unpacked content of compressed boxes, so the limit applies to
  // the unpacked size.
  EXPECT_EQ(JxlDecoderSetDecompressBoxes(dec, JXL_TRUE), JXL_DEC_SUCCESS);
  EXPECT_EQ(JxlDecoderSetInput(dec, file.data(), file.size()), JXL_DEC_SUCCESS);
  // Tells the decoder that no more input will follow. Without it the decoder would ask for more at
  // the end instead of reporting success, and the loop below would take its default branch and
  // fail.
  JxlDecoderCloseInput(dec);
  BoxCollector boxes(dec, metadata, limit);
  while (true) {
    switch (JxlDecoderProcessInput(dec)) {
      case JXL_DEC_BOX:
        if (!boxes.StartBox()) return false;
        break;
      case JXL_DEC_BOX_NEED_MORE_OUTPUT:
        if (!boxes.Grow()) return false;
        break;
      case JXL_DEC_SUCCESS:
        // A box is followed by another box event or by the end of the file. The last one has no
        // further event to finish it, so it is closed here.
        boxes.Close();
        return true;
      default:
        return false;
    }
  }
}

TEST_F(JxlDecodeTest, BoxCollectorRefusesBoxesAboveItsLimit) {
  // The payload takes more than four growth steps of 65536 bytes (262144) but fits in five
  // (327680), so the two limits below lie on either side of it. Repeated bytes pack tightly, which
  // keeps the stored box far below both limits.
  std::vector<uint8_t> xmp(300000, 'x');
  test::WriteTestFile(Path("xmp"), xmp);
  const std::vector<uint8_t> file =
      MakeJxl("box.jxl", "--size 2x2 --compress-boxes --box 'xml =" + Path("xmp") + "'");
  {
    PackedMetadata metadata;
    EXPECT_TRUE(CollectBoxes(file, 5 * BoxCollector::kGrowthStep, &metadata));
    EXPECT_EQ(metadata.xmp, xmp);
  }
  {
    PackedMetadata metadata;
    CaptureStderr();
    EXPECT_FALSE(CollectBoxes(file, 4 * BoxCollector::kGrowthStep, &metadata));
    EXPECT_EQ(GetCapturedStderr(), "Metadata box larger than 262144 bytes\n");
  }
}

TEST_F(JxlDecodeTest, EmptyFormatListGivesMetadataOnly) {
  test::WriteTestFile(Path("xmp"), Bytes("<x/>"));
  const std::vector<uint8_t> file = MakeJxl(
      "meta.jxl", "--size 9x7 --animation 10 --frame name=a,duration=1 --frame name=b,duration=1 --box 'xml =" +
                      Path("xmp") + "'");
  PackedPixelFile ppf;
  size_t decoded = 0;
  // Default parameters have no accepted formats. Frames are still listed with their names, but
  // their pixel buffers stay empty.
  ASSERT_TRUE(Decode(file, JXLDecompressParams(), &ppf, nullptr, nullptr, &decoded));
  EXPECT_EQ(ppf.info.xsize, 9u);
  ASSERT_EQ(ppf.frames.size(), 2u);
  EXPECT_EQ(ppf.frames[1].name, "b");
  EXPECT_EQ(ppf.frames[0].color.pixels_size, 0u);
  EXPECT_EQ(ppf.metadata.xmp, Bytes("<x/>"));
  EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_SRGB);

  // Running out of input counts as done on this road.
  const std::vector<uint8_t> cut(file.begin(), file.begin() + file.size() / 2);
  PackedPixelFile partial;
  // allow_partial_input isn't set here, yet half a file succeeds; with a pixel format requested,
  // the same lack of input is an error, as TruncatedInput checks.
  EXPECT_TRUE(Decode(cut, JXLDecompressParams(), &partial));
}

TEST_F(JxlDecodeTest, ColourSpaceConversionAndProfiles) {
  const std::vector<uint8_t> file =
      MakeJxl("srgb.jxl", "--size 4x4 --pattern flat:128 --distance 0.5");
  {
    PackedPixelFile ppf;
    ASSERT_TRUE(Decode(file, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), &ppf));
    EXPECT_EQ(ppf.primary_color_representation, ColorRepresentation::kColorEncodingIsPrimary);
    EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_SRGB);
    EXPECT_FALSE(ppf.icc.empty());
    EXPECT_FALSE(ppf.orig_icc.empty());
  }
  {
    PackedPixelFile ppf;
    JXLDecompressParams params = CodestreamDepth({Format(3, JXL_TYPE_UINT8)});
    // The parts are colour space, white point, primaries, rendering intent and transfer function,
    // here sRGB primaries with a linear curve.
    params.color_space = "RGB_D65_SRG_Rel_Lin";
    ASSERT_TRUE(Decode(file, params, &ppf));
    EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_LINEAR);
    // sRGB 128 is about 0.216 in linear light.
    const uint8_t v = static_cast<const uint8_t*>(ppf.frames[0].color.pixels())[0];
    // 0.216 * 255 is about 55. The image is lossy, so the value may be slightly off.
    EXPECT_NEAR(v, 55, 2);
  }
  {
    PackedPixelFile ppf;
    JXLDecompressParams params = CodestreamDepth({Format(1, JXL_TYPE_UINT8)});
    // A grey description has no primaries part. The single-channel format has to go with it for
    // the output to be grey.
    params.color_space = "Gra_D65_Rel_SRG";
    ASSERT_TRUE(Decode(file, params, &ppf));
    EXPECT_EQ(ppf.info.num_color_channels, 1u);
    EXPECT_EQ(ppf.frames[0].color.format.num_channels, 1u);
  }
  {
    // libjxl converts only XYB-encoded (lossy) images; a lossless one keeps, and reports, its
    // own colour.
    const std::vector<uint8_t> lossless = MakeJxl("lossless.jxl", "--size 4x4 --pattern flat:128");
    PackedPixelFile ppf;
    JXLDecompressParams params = CodestreamDepth({Format(3, JXL_TYPE_UINT8)});
    params.color_space = "RGB_D65_SRG_Rel_Lin";
    ASSERT_TRUE(Decode(lossless, params, &ppf));
    EXPECT_EQ(ppf.color_encoding.transfer_function, JXL_TRANSFER_FUNCTION_SRGB);
    // Exact equality works because the image is lossless and no conversion took place; a
    // conversion to linear would have given about 55.
    EXPECT_EQ(static_cast<const uint8_t*>(ppf.frames[0].color.pixels())[0], 128);
  }
}

TEST_F(JxlDecodeTest, IccOnlyColourIsMarkedPrimary) {
  const std::vector<uint8_t> srgb = MakeJxl("srgb.jxl", "--size 2x2");
  PackedPixelFile plain;
  ASSERT_TRUE(Decode(srgb, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), &plain));
  // The encoder keeps a profile it was given as it is: the decoder cannot describe it otherwise.
  std::vector<uint8_t> icc = plain.icc;
  // An ICC header is 128 bytes long, so this guards the write at bytes 4 to 7 and makes sure there
  // is more than a header.
  ASSERT_GT(icc.size(), 128u);
  std::memcpy(icc.data() + 4, "lumr", 4);  // another CMM type keeps it a valid profile
  test::WriteTestFile(Path("p.icc"), icc);
  const std::vector<uint8_t> file = MakeJxl("icc.jxl", "--size 2x2 --icc " + Path("p.icc"));
  PackedPixelFile ppf;
  ASSERT_TRUE(Decode(file, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), &ppf));
  EXPECT_EQ(ppf.icc, icc);
  EXPECT_EQ(ppf.orig_icc, icc);
  // With no structured encoding to offer, the profile is the sole description of the colour, and a
  // writer must use it instead of color_encoding, whose colour space is unknown.
  EXPECT_EQ(ppf.primary_color_representation, ColorRepresentation::kIccIsPrimary);
  EXPECT_EQ(ppf.color_encoding.color_space, JXL_COLOR_SPACE_UNKNOWN);
}

TEST_F(JxlDecodeTest, JpegReconstructionGivesBackTheOriginalFile) {
  const std::string jpeg_path = Path("in.jpg");
  ASSERT_EQ(std::system(("magick -size 24x16 gradient:red-blue -quality 90 '" + jpeg_path + "'")
                            .c_str()),
            0);
  // A long comment compresses well inside the JPEG XL file, so the rebuilt JPEG outgrows the
  // first output chunk.
  const std::string padded_path = Path("padded.jpg");
  ASSERT_EQ(std::system(("magick -size 24x16 xc:green -set comment \"$(head -c 60000 /dev/zero | "
                         "tr '\\0' a)\" '" + padded_path + "'").c_str()),
            0);
  for (const std::string& path : {jpeg_path, padded_path}) {
    SCOPED_TRACE(path);
    const std::vector<uint8_t> jpeg = test::ReadTestFile(path);
    const std::vector<uint8_t> file = MakeJxl("recon.jxl", "--jpeg " + path);
    if (path == padded_path) {
      // Checks the premise of the padded case. If the file ever compressed less well, the growth
      // of the output buffer would no longer be exercised, and this fails instead of letting that
      // go unnoticed.
      ASSERT_LT(file.size() * 3 / 2 + 1024, jpeg.size());
    }
    PackedPixelFile ppf;
    std::vector<uint8_t> rebuilt;
    ASSERT_TRUE(Decode(file, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), &ppf, nullptr, &rebuilt));
    // Reconstruction must return the JPEG byte for byte, not just an image that decodes to the
    // same pixels.
    EXPECT_EQ(rebuilt, jpeg);
  }

  // Without reconstruction data the JPEG road fails silently and the caller decodes pixels.
  const std::vector<uint8_t> plain = MakeJxl("plain.jxl", "--size 4x4");
  PackedPixelFile other;
  // Starts with content so that the final check proves a failed attempt empties the vector; a
  // caller can then use emptiness to tell that there is no JPEG.
  std::vector<uint8_t> none = {1, 2, 3};
  CaptureStderr();
  EXPECT_FALSE(Decode(plain, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), &other, nullptr, &none));
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_TRUE(none.empty());
}

TEST_F(JxlDecodeTest, ProgressiveDecodingStopsEarlyOnRequest) {
  const std::vector<uint8_t> file =
      MakeJxl("prog.jxl", "--size 256x256 --distance 1 --progressive --pattern gradient");
  for (const bool by_passes : {true, false}) {
    SCOPED_TRACE(by_passes ? "max_passes" : "max_downsampling");
    JXLDecompressParams params;
    params.accepted_formats = {Format(3, JXL_TYPE_UINT8)};
    if (by_passes) {
      // Zero passes is the lowest request, so decoding may stop at the first usable stage. The
      // other round instead accepts an image with an eighth of the detail in each direction.
      params.max_passes = 0;
    } else {
      params.max_downsampling = 8;
    }
    PackedPixelFile ppf;
    size_t decoded = 0;
    ASSERT_TRUE(Decode(file, params, &ppf, nullptr, nullptr, &decoded));
    ASSERT_EQ(ppf.frames.size(), 1u);
    // Stopping early lowers the detail, not the dimensions. The smaller byte count is the evidence
    // that the rest of the file was not consumed.
    EXPECT_EQ(ppf.frames[0].color.xsize, 256u);
    EXPECT_LT(decoded, file.size());
  }
}

TEST_F(JxlDecodeTest, TruncatedInput) {
  const std::vector<uint8_t> file =
      MakeJxl("t.jxl", "--size 256x256 --distance 1 --progressive --pattern gradient");
  const std::vector<uint8_t> cut(file.begin(), file.begin() + file.size() * 3 / 4);
  {
    PackedPixelFile ppf;
    CaptureStderr();
    EXPECT_FALSE(Decode(cut, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), &ppf));
    const std::string message = GetCapturedStderr();
    // rfind with position 0 can match only at the start, so this is a prefix test. The processed
    // byte count after it depends on the decoder and is left open.
    EXPECT_EQ(message.rfind("Input file is truncated (total bytes: " + std::to_string(cut.size()) +
                                ", processed bytes: ",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find(") and --allow_partial_files is not present.\n"), std::string::npos);
  }
  {
    PackedPixelFile ppf;
    JXLDecompressParams params = CodestreamDepth({Format(3, JXL_TYPE_UINT8)});
    // The same cut now yields the frame with whatever detail had arrived, rather than an error.
    params.allow_partial_input = true;
    ASSERT_TRUE(Decode(cut, params, &ppf));
    EXPECT_EQ(ppf.frames.size(), 1u);
  }
}

TEST_F(JxlDecodeTest, SizeLimits) {
  // The header declares 2^30 by 2^30 pixels, 2^60 in total, with no image data behind it. The
  // refusal has to come from the declared size, before a buffer of that size is requested.
  const std::vector<uint8_t> huge = MakeJxl("huge.jxl", "--header-only --size 1073741824x1073741824");
  {
    SCOPED_TRACE("declared size above the default pixel limit");
    PackedPixelFile ppf;
    CaptureStderr();
    EXPECT_FALSE(Decode(huge, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), &ppf));
    EXPECT_EQ(GetCapturedStderr(), "Image too big\n");
  }
  const std::vector<uint8_t> small = MakeJxl("small.jxl", "--size 5x3");
  {
    SCOPED_TRACE("width above the caller's limit");
    SizeConstraints limits;
    limits.max_xsize = 4;
    PackedPixelFile ppf;
    CaptureStderr();
    EXPECT_FALSE(Decode(small, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), &ppf, &limits));
    EXPECT_EQ(GetCapturedStderr(), "Image too big\n");
  }
  const std::vector<uint8_t> frames =
      MakeJxl("frames.jxl", "--size 8x8 --animation 10 --frame duration=1 --frame duration=1");
  {
    SCOPED_TRACE("pixels of all frames above the limit, silently");
    SizeConstraints limits;
    // Each frame has 64 pixels and would fit by itself, but the two together have 128. The later
    // limit of 128 passes, so the bound is inclusive.
    limits.max_pixels = 100;
    PackedPixelFile ppf;
    CaptureStderr();
    EXPECT_FALSE(Decode(frames, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), &ppf, &limits));
    EXPECT_EQ(GetCapturedStderr(), "");
    limits.max_pixels = 128;
    EXPECT_TRUE(Decode(frames, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), &ppf, &limits));
  }
}

TEST_F(JxlDecodeTest, RefusedInputsAndSettings) {
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  const std::vector<uint8_t> file = MakeJxl("a.jxl", "--size 4x4 --ec black");
  struct Case {
    const char* label;
    // Points at the local vectors above, which outlive the table.
    const std::vector<uint8_t>* input;
    JXLDecompressParams params;
    const char* message;
  };
  std::vector<Case> cases;
  cases.push_back({"not JPEG XL", &png, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}), ""});
  // Two channels are grey plus alpha, which can't hold an RGB image.
  cases.push_back({"no format fits", &file, CodestreamDepth({Format(2, JXL_TYPE_UINT8)}),
                   "SelectFormat failed\n"});
  cases.push_back({"bad colour space", &file, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}),
                   "Failed to parse color space nonsense.\n"});
  // back() is the case pushed just before, so this line has to stay directly after its push_back.
  cases.back().params.color_space = "nonsense";
  cases.push_back({"bad CMYK fallback", &file, CodestreamDepth({Format(3, JXL_TYPE_UINT8)}),
                   "Failed to parse color space rgb.\n"});
  cases.back().params.cmyk_fallback_color_space = "rgb";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PackedPixelFile ppf;
    CaptureStderr();
    EXPECT_FALSE(Decode(*c.input, c.params, &ppf));
    EXPECT_EQ(GetCapturedStderr(), c.message);
  }
}

TEST_F(JxlDecodeTest, HostileInputsFailCleanly) {
  const std::vector<uint8_t> file =
      MakeJxl("h.jxl", "--size 40x30 --alpha --ec depth --animation 10 --frame duration=1 "
                       "--frame duration=2,x0=3,y0=2,w=9,h=7,blend=blend");
  const JXLDecompressParams params = CodestreamDepth({Format(4, JXL_TYPE_UINT16)});
  // Every cut point: the decoder never reads past the end.
  for (size_t n = 0; n < file.size(); n += 7) {
    const std::vector<uint8_t> cut(file.begin(), file.begin() + n);
    PackedPixelFile ppf;
    CaptureStderr();
    EXPECT_FALSE(Decode(cut, params, &ppf)) << n;
    // The messages vary with the cut and are dropped, but the capture still has to be ended before
    // the next round starts one.
    GetCapturedStderr();
  }
  // Flipped bytes: any result, but no crash or sanitizer report.
  uint32_t state = 12345;
  for (int round = 0; round < 200; ++round) {
    // Each round starts from the intact file, while state carries on, so damage doesn't pile up
    // and the rounds differ.
    std::vector<uint8_t> damaged = file;
    for (int k = 0; k < 3; ++k) {
      // A fixed seed and unsigned arithmetic that wraps at 2^32 make the damage the same on each
      // run, so a failing round can be repeated. The first step gives 3554416254; its bits 4 to 6
      // are 7, so the first flip uses mask 0x80. The bits from 8 upwards choose the byte.
      state = state * 1103515245u + 12345u;
      damaged[(state >> 8) % damaged.size()] ^= static_cast<uint8_t>(1u << ((state >> 4) % 8));
    }
    PackedPixelFile ppf;
    CaptureStderr();
    (void)Decode(damaged, params, &ppf);
    GetCapturedStderr();
  }
}

}  // namespace
}  // namespace extras
}  // namespace jxl
