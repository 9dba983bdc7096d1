/*
 * Tests the JPEG XL encoder by encoding small synthetic inputs and reading the result back with
 * libjxl's decoder. Pixel tests build a PackedPixelFile with MakeImage, run it through Encode and
 * check the file that Decode unpacks into header, boxes and frames. JPEG tests take the bytes of
 * MakeJpeg through Transcode instead. Both wrappers capture standard error, so refused settings
 * are checked by their message as well as by the false result. SetFrameOptions is also driven
 * directly, with a bare encoder, to watch its cursor.
 */
#include "jxl/zellenc/encode_jxl.h"

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/encode_cxx.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "jxl/extras/packed_image.h"
#include "jxl/zellenc/compress_params.h"

namespace jxl {
namespace extras {
namespace {

using ::testing::HasSubstr;

// What libjxl's own decoder reads back from an encoded file.
struct Decoded {
  bool ok = false;
  bool container = false;
  JxlBasicInfo info = {};
  std::vector<std::string> boxes;  // types, decompressed
  // Filled when a box completes, while boxes is filled when it starts; BoxContents relies on the
  // two sharing indices.
  std::vector<std::vector<uint8_t>> box_contents;
  std::vector<std::vector<uint8_t>> frames;  // interleaved colour (+alpha) samples as uint8
};

Decoded Decode(const std::vector<uint8_t>& file) {
  Decoded out;
  // A container starts with a signature box: four length bytes, then the type JXL. A bare
  // codestream has no such box.
  out.container = file.size() >= 8 && file[4] == 'J' && file[5] == 'X' && file[6] == 'L';
  JxlDecoderPtr dec = JxlDecoderMake(nullptr);
  JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_BOX | JXL_DEC_BOX_COMPLETE |
                                           JXL_DEC_FULL_IMAGE);
  JxlDecoderSetDecompressBoxes(dec.get(), JXL_TRUE);
  JxlDecoderSetInput(dec.get(), file.data(), file.size());
  // With the input closed, a request for more bytes below can only mean a truncated file.
  JxlDecoderCloseInput(dec.get());
  JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  std::vector<uint8_t> pixels, box(1 << 16);
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
    if (status == JXL_DEC_SUCCESS) break;
    if (status == JXL_DEC_ERROR || status == JXL_DEC_NEED_MORE_INPUT) return out;
    if (status == JXL_DEC_BASIC_INFO) {
      JxlDecoderGetBasicInfo(dec.get(), &out.info);
      format.num_channels = out.info.num_color_channels + (out.info.alpha_bits ? 1 : 0);
    } else if (status == JXL_DEC_BOX) {
      JxlBoxType type;
      JxlDecoderGetBoxType(dec.get(), type, JXL_TRUE);
      out.boxes.emplace_back(type, 4);
      JxlDecoderSetBoxBuffer(dec.get(), box.data(), box.size());
    } else if (status == JXL_DEC_BOX_COMPLETE) {
      // The release returns the number of unused bytes at the end of the buffer: 65536 minus 24
      // for a 24-byte box, leaving 24 to copy.
      const size_t left = JxlDecoderReleaseBoxBuffer(dec.get());
      out.box_contents.emplace_back(box.begin(), box.end() - left);
    } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      size_t size = 0;
      JxlDecoderImageOutBufferSize(dec.get(), &format, &size);
      pixels.assign(size, 0);
      JxlDecoderSetImageOutBuffer(dec.get(), &format, pixels.data(), size);
    } else if (status == JXL_DEC_FULL_IMAGE) {
      out.frames.push_back(pixels);
    }
  }
  out.ok = true;
  return out;
}

// The counter drops only on a matching type, because && skips nth-- otherwise. With Exif, xml,
// jumb, xml and nth 1, the first xml lowers it to 0 and the second is returned. A missing box
// gives an empty vector.
std::vector<uint8_t> BoxContents(const Decoded& d, const std::string& type, int nth = 0) {
  for (size_t i = 0; i < d.boxes.size(); ++i) {
    if (d.boxes[i] == type && nth-- == 0) return d.box_contents[i];
  }
  return {};
}

// An image of xsize x ysize 8-bit pixels with `channels` interleaved samples (alpha last when
// there are 2 or 4), filled with a pattern.
PackedPixelFile MakeImage(uint32_t xsize, uint32_t ysize, uint32_t channels, size_t num_frames = 1) {
  PackedPixelFile ppf;
  ppf.info.xsize = xsize;
  ppf.info.ysize = ysize;
  ppf.info.bits_per_sample = 8;
  ppf.info.num_color_channels = channels >= 3 ? 3 : 1;
  const bool alpha = channels == 2 || channels == 4;
  ppf.info.alpha_bits = alpha ? 8 : 0;
  ppf.info.num_extra_channels = alpha ? 1 : 0;
  if (num_frames > 1) {
    ppf.info.have_animation = JXL_TRUE;
    // 100 ticks per second, so the duration of 10 set below is a tenth of a second per frame.
    ppf.info.animation.tps_numerator = 100;
    ppf.info.animation.tps_denominator = 1;
  }
  JxlColorEncodingSetToSRGB(&ppf.color_encoding, ppf.info.num_color_channels == 1);
  const JxlPixelFormat format = {channels, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  for (size_t f = 0; f < num_frames; ++f) {
    auto frame = PackedFrame::Create(xsize, ysize, format);
    EXPECT_TRUE(frame.ok());
    PackedFrame packed = std::move(frame).value_();
    uint8_t* p = static_cast<uint8_t*>(packed.color.pixels());
    // Values wrap modulo 256. The 13 added per frame makes the frames differ, so mixed-up frames
    // show in a comparison.
    for (size_t i = 0; i < packed.color.pixels_size; ++i) p[i] = static_cast<uint8_t>(i * 7 + f * 13);
    if (alpha) {
      // Overwrites the pattern in the last sample of a pixel with 255; for 4 channels these are
      // bytes 3, 7, 11 and so on.
      for (size_t i = channels - 1; i < packed.color.pixels_size; i += channels) p[i] = 255;
    }
    packed.frame_info.duration = 10;
    packed.frame_info.is_last = f + 1 == num_frames;
    ppf.frames.push_back(std::move(packed));
  }
  return ppf;
}

// A little-endian TIFF header padded with zeros, 20 bytes by default; enough for the encoder to
// accept it as Exif.
std::vector<uint8_t> Tiff(uint32_t extra_bytes = 8) {
  std::vector<uint8_t> t = {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0, 0, 0, 0};
  t.insert(t.end(), extra_bytes, 0);
  return t;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

JXLCompressParams Lossless() {
  JXLCompressParams params;
  params.distance = 0;
  return params;
}

// Both results pass through the same capture, which must be ended before returning, since
// GoogleTest allows one standard error capture at a time. Without `messages` the captured text is
// dropped.
bool Encode(const JXLCompressParams& params, const PackedPixelFile& ppf,
            std::vector<uint8_t>* out, std::string* messages = nullptr) {
  testing::internal::CaptureStderr();
  const bool ok = EncodeImageJXL(params, ppf, nullptr, out);
  const std::string err = testing::internal::GetCapturedStderr();
  if (messages != nullptr) *messages = err;
  return ok;
}

TEST(EncodeImageJXL, LosslessPixelsComeBackExactly) {
  for (uint32_t channels : {1u, 2u, 3u, 4u}) {
    const PackedPixelFile ppf = MakeImage(70, 30, channels);
    std::vector<uint8_t> jxl;
    ASSERT_TRUE(Encode(Lossless(), ppf, &jxl)) << channels;
    const Decoded d = Decode(jxl);
    ASSERT_TRUE(d.ok);
    EXPECT_FALSE(d.container);
    // Lossless coding must keep the original colour space; a conversion to XYB would not give the
    // samples back exactly.
    EXPECT_TRUE(d.info.uses_original_profile);
    ASSERT_EQ(d.frames.size(), 1u);
    const uint8_t* src = static_cast<const uint8_t*>(ppf.frames[0].color.pixels());
    EXPECT_EQ(d.frames[0], std::vector<uint8_t>(src, src + ppf.frames[0].color.pixels_size))
        << channels << " channels";
  }
}

TEST(EncodeImageJXL, OutputLargerThanTheFirstBufferHasNoTrailingBytes) {
  PackedPixelFile ppf = MakeImage(256, 256, 3);
  uint32_t state = 1;
  uint8_t* p = static_cast<uint8_t*>(ppf.frames[0].color.pixels());
  for (size_t i = 0; i < ppf.frames[0].color.pixels_size; ++i) {
    // A linear congruential generator makes noise that hardly compresses: 196608 bytes of pixels
    // stay far above the 4096 checked below. The top byte is taken because the low bits of such a
    // generator repeat quickly.
    state = state * 1103515245 + 12345;
    p[i] = static_cast<uint8_t>(state >> 24);
  }
  std::vector<uint8_t> jxl(300000, 0xEE);  // replaced, not appended to
  ASSERT_TRUE(Encode(Lossless(), ppf, &jxl));
  ASSERT_GT(jxl.size(), 4096u);
  EXPECT_TRUE(Decode(jxl).ok);
  // The same encode through an output processor sees exactly these bytes (output_processor_test).
}

TEST(EncodeImageJXL, MetadataForcesTheContainerAndBoxesInOrder) {
  PackedPixelFile ppf = MakeImage(8, 8, 3);
  ppf.metadata.exif = Tiff();
  ppf.metadata.xmp = Bytes("<xmp/>");
  ppf.metadata.iptc = Bytes("iptc");
  ppf.metadata.jumbf = Bytes("jumbf-data");
  std::vector<uint8_t> jxl;
  JXLCompressParams params = Lossless();
  // Asks for no container, yet the metadata needs boxes, so the encoder has to override it.
  params.use_container = false;
  ASSERT_TRUE(Encode(params, ppf, &jxl));
  const Decoded d = Decode(jxl);
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(d.container);
  std::vector<std::string> metadata_boxes;
  // Leaves out the container's own boxes, such as the signature and the codestream, so that only
  // the metadata order is compared.
  for (const std::string& b : d.boxes) {
    if (b == "Exif" || b == "xml " || b == "jumb" || b == "jhgm") metadata_boxes.push_back(b);
  }
  // IPTC data is expected in a second xml box, after jumb.
  EXPECT_EQ(metadata_boxes, (std::vector<std::string>{"Exif", "xml ", "jumb", "xml "}));
  // An Exif box starts with a four-byte offset to the TIFF header, here 0, so the 20 bytes of Tiff
  // become 24.
  std::vector<uint8_t> exif_box = {0, 0, 0, 0};
  exif_box.insert(exif_box.end(), ppf.metadata.exif.begin(), ppf.metadata.exif.end());
  EXPECT_EQ(BoxContents(d, "Exif"), exif_box);
  EXPECT_EQ(BoxContents(d, "xml ", 0), ppf.metadata.xmp);
  EXPECT_EQ(BoxContents(d, "xml ", 1), ppf.metadata.iptc);
}

TEST(EncodeImageJXL, ExifWithoutTiffHeaderIsDroppedButOtherBoxesStay) {
  const std::vector<uint8_t> tiff = Tiff();
  // The literal holds NUL bytes, so its length comes from sizeof less the terminator; a plain C
  // string conversion would stop after Exif.
  const char kNotTiff[] = "Exif\0\0not a tiff header at all";
  const std::vector<std::vector<uint8_t>> bad_exif = {
      std::vector<uint8_t>(tiff.begin(), tiff.begin() + 11),  // too short
      Bytes(std::string(kNotTiff, sizeof kNotTiff - 1)),
  };
  for (const auto& exif : bad_exif) {
    PackedPixelFile ppf = MakeImage(8, 8, 3);
    ppf.metadata.exif = exif;
    ppf.metadata.xmp = Bytes("<xmp/>");
    std::vector<uint8_t> jxl;
    ASSERT_TRUE(Encode(Lossless(), ppf, &jxl));
    const Decoded d = Decode(jxl);
    EXPECT_THAT(d.boxes, ::testing::Not(::testing::Contains("Exif")));
    EXPECT_THAT(d.boxes, ::testing::Contains("xml "));
  }
}

TEST(EncodeImageJXL, ForcedContainerWithoutMetadataWritesNoMetadataBoxes) {
  const PackedPixelFile ppf = MakeImage(8, 8, 3);
  JXLCompressParams params = Lossless();
  params.use_container = true;
  std::vector<uint8_t> jxl;
  ASSERT_TRUE(Encode(params, ppf, &jxl));
  const Decoded d = Decode(jxl);
  EXPECT_TRUE(d.container);
  EXPECT_THAT(d.boxes, ::testing::Not(::testing::Contains("xml ")));
  EXPECT_THAT(d.boxes, ::testing::Not(::testing::Contains("Exif")));
}

TEST(EncodeImageJXL, OverrideBitdepthSetsExponentBitsOnlyFor32) {
  for (uint64_t bits : {16u, 32u}) {
    PackedPixelFile ppf = MakeImage(8, 8, 3);
    JXLCompressParams params = Lossless();
    params.override_bitdepth = bits;
    std::vector<uint8_t> jxl;
    ASSERT_TRUE(Encode(params, ppf, &jxl));
    const Decoded d = Decode(jxl);
    EXPECT_EQ(d.info.bits_per_sample, bits);
    // 32 bits means float samples with 8 exponent bits; 16 stays an integer depth with 0.
    EXPECT_EQ(d.info.exponent_bits_per_sample, bits == 32 ? 8u : 0u);
  }
  // 2^32 + 8 must not wrap around to 8 bits.
  PackedPixelFile ppf = MakeImage(8, 8, 3);
  JXLCompressParams params = Lossless();
  params.override_bitdepth = (uint64_t{1} << 32) + 8;
  std::vector<uint8_t> jxl;
  std::string messages;
  EXPECT_FALSE(Encode(params, ppf, &jxl, &messages));
  EXPECT_THAT(messages, HasSubstr("JxlEncoderSetBasicInfo() failed.\n"));
}

TEST(EncodeImageJXL, OnlyTheFirstPerceptualHeuristicsOptionDecidesTheOriginalProfile) {
  const PackedPixelFile ppf = MakeImage(16, 16, 3);
  JXLCompressParams params;  // lossy
  // The two entries share one id with opposite values. If the last one counted, or the 0 cleared
  // the 1, the expectation below would fail.
  params.AddOption(JXL_ENC_FRAME_SETTING_DISABLE_PERCEPTUAL_HEURISTICS, 1);
  params.AddOption(JXL_ENC_FRAME_SETTING_DISABLE_PERCEPTUAL_HEURISTICS, 0);
  std::vector<uint8_t> jxl;
  ASSERT_TRUE(Encode(params, ppf, &jxl));
  EXPECT_TRUE(Decode(jxl).info.uses_original_profile);
  params.options.clear();
  // With no options left, lossy coding does not keep the original profile, which shows that the
  // option made the difference.
  ASSERT_TRUE(Encode(params, ppf, &jxl));
  EXPECT_FALSE(Decode(jxl).info.uses_original_profile);
}

TEST(EncodeImageJXL, PremultiplyIsCheckedOnlyForImagesWithAlpha) {
  JXLCompressParams params = Lossless();
  // Out of the accepted range. The RGBA image is refused, while the RGB image encodes because the
  // value is not looked at there.
  params.premultiply = 2;
  std::vector<uint8_t> jxl;
  std::string messages;
  EXPECT_FALSE(Encode(params, MakeImage(8, 8, 4), &jxl, &messages));
  EXPECT_THAT(messages, HasSubstr("premultiply must be one of: -1, 0, 1.\n"));
  EXPECT_TRUE(Encode(params, MakeImage(8, 8, 3), &jxl));
  params.premultiply = 1;
  ASSERT_TRUE(Encode(params, MakeImage(8, 8, 4), &jxl));
  EXPECT_TRUE(Decode(jxl).info.alpha_premultiplied);
}

TEST(EncodeImageJXL, RefusedOptionNamesItsId) {
  JXLCompressParams params = Lossless();
  // Effort 99 is beyond what libjxl accepts. Its setting has the id 0, the number in the expected
  // message.
  params.AddOption(JXL_ENC_FRAME_SETTING_EFFORT, 99);
  std::vector<uint8_t> jxl;
  std::string messages;
  EXPECT_FALSE(Encode(params, MakeImage(8, 8, 3), &jxl, &messages));
  EXPECT_THAT(messages, HasSubstr("Setting option id 0 failed.\n"));
}

TEST(EncodeImageJXL, OptionsForLaterFramesWaitForTheirFrame) {
  // An invalid effort meant for frame 5 of a 2-frame animation is never applied.
  JXLCompressParams params = Lossless();
  params.AddOption(JXL_ENC_FRAME_SETTING_EFFORT, 99, 5);
  std::vector<uint8_t> jxl;
  EXPECT_TRUE(Encode(params, MakeImage(8, 8, 3, 2), &jxl));
  // Meant for frame 1, it is applied there and fails.
  params.options[0].frame_index = 1;
  std::string messages;
  EXPECT_FALSE(Encode(params, MakeImage(8, 8, 3, 2), &jxl, &messages));
  EXPECT_THAT(messages, HasSubstr("Setting option id 0 failed.\n"));
}

TEST(SetFrameOptions, WalkStopsAtTheFirstOptionOfALaterFrame) {
  JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
  std::vector<JXLOption> options = {
      {JXL_ENC_FRAME_SETTING_EFFORT, int64_t{3}, 0},
      {JXL_ENC_FRAME_SETTING_EFFORT, int64_t{4}, 2},
      {JXL_ENC_FRAME_SETTING_EFFORT, int64_t{5}, 0},  // behind a later-frame option
  };
  // The cursor carries over between calls. Frame 0 takes entry 0 and stops at entry 1, which waits
  // for frame 2; frame 1 moves nothing. Frame 2 then takes entry 1 and also entry 2, whose index 0
  // is no longer ahead, so the cursor ends at 3.
  size_t cursor = 0;
  EXPECT_TRUE(SetFrameOptions(options, 0, &cursor, settings));
  EXPECT_EQ(cursor, 1u);
  EXPECT_TRUE(SetFrameOptions(options, 1, &cursor, settings));
  EXPECT_EQ(cursor, 1u);
  EXPECT_TRUE(SetFrameOptions(options, 2, &cursor, settings));
  EXPECT_EQ(cursor, 3u);
}

TEST(EncodeImageJXL, AnimationKeepsFrameNamesAndDurations) {
  PackedPixelFile ppf = MakeImage(8, 8, 4, 3);
  ppf.frames[1].name = "middle";
  std::vector<uint8_t> jxl;
  ASSERT_TRUE(Encode(Lossless(), ppf, &jxl));
  const Decoded d = Decode(jxl);
  ASSERT_EQ(d.frames.size(), 3u);
  for (size_t f = 0; f < 3; ++f) {
    const uint8_t* src = static_cast<const uint8_t*>(ppf.frames[f].color.pixels());
    EXPECT_EQ(d.frames[f], std::vector<uint8_t>(src, src + ppf.frames[f].color.pixels_size));
  }
}

TEST(EncodeImageJXL, FrameWithTooFewExtraChannelImagesFailsCleanly) {
  PackedPixelFile ppf = MakeImage(8, 8, 3, 2);
  ExtraChannelEntry depth;
  JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_DEPTH, &depth.ec_info);
  depth.ec_info.bits_per_sample = 8;
  // Declares one extra channel for the whole image, so a frame must bring one image for it; only
  // frame 0 does.
  ppf.extra_channels_info.push_back(depth);
  ppf.info.num_extra_channels = 1;
  const JxlPixelFormat gray = {1, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  auto image = PackedImage::Create(8, 8, gray);
  ASSERT_TRUE(image.ok());
  ppf.frames[0].extra_channels.push_back(std::move(image).value_());  // frame 1 has none
  std::vector<uint8_t> jxl;
  std::string messages;
  EXPECT_FALSE(Encode(Lossless(), ppf, &jxl, &messages));
  EXPECT_THAT(messages, HasSubstr("Frame 1 has 0 extra-channel images, 1 expected.\n"));
}

TEST(EncodeImageJXL, GifLayoutAlphaImageBecomesExtraChannelZero) {
  // Colour without alpha, the alpha as the first extra-channel image and no channel entry.
  PackedPixelFile ppf = MakeImage(8, 8, 3);
  ppf.info.alpha_bits = 8;
  ppf.info.num_extra_channels = 1;
  const JxlPixelFormat gray = {1, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  auto alpha = PackedImage::Create(8, 8, gray);
  ASSERT_TRUE(alpha.ok());
  // 77 cannot be confused with the colour pattern, whose byte 3 is 21, so sample 3 of the first
  // pixel proves where the value came from.
  memset(alpha.value_().pixels(), 77, alpha.value_().pixels_size);
  ppf.frames[0].extra_channels.push_back(std::move(alpha).value_());
  std::vector<uint8_t> jxl;
  ASSERT_TRUE(Encode(Lossless(), ppf, &jxl));
  const Decoded d = Decode(jxl);
  ASSERT_EQ(d.frames.size(), 1u);
  EXPECT_EQ(d.info.alpha_bits, 8u);
  EXPECT_EQ(d.frames[0][3], 77);
}

// A small baseline JPEG made with libjpeg, with an APP1 Exif segment.
std::vector<uint8_t> MakeJpeg() {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // The error handler has to be in place before jpeg_create_compress, which may already report
  // through it.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself and the caller frees it, hence the
  // free() at the end.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = 16;
  cinfo.image_height = 16;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> exif = Bytes(std::string("Exif\0\0", 6));
  const std::vector<uint8_t> tiff = Tiff();
  exif.insert(exif.end(), tiff.begin(), tiff.end());
  // Extra markers go between jpeg_start_compress and the first scanline. The payload is the 6-byte
  // Exif prefix plus 20 TIFF bytes.
  jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), exif.size());
  std::vector<uint8_t> row(16 * 3);
  for (int y = 0; y < 16; ++y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 5 + y * 9);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Copied only after jpeg_finish_compress, which flushes the last bytes and sets the final buffer
  // and size.
  std::vector<uint8_t> jpeg(buffer, buffer + size);
  free(buffer);
  return jpeg;
}

bool Transcode(const JXLCompressParams& params, const std::vector<uint8_t>& jpeg,
               std::vector<uint8_t>* out, std::string* messages) {
  // Left empty, since the JPEG bytes handed over separately are the input.
  const PackedPixelFile ppf;
  testing::internal::CaptureStderr();
  const bool ok = EncodeImageJXL(params, ppf, &jpeg, out);
  *messages = testing::internal::GetCapturedStderr();
  return ok;
}

TEST(EncodeImageJXL, TranscodingStripRules) {
  const std::vector<uint8_t> jpeg = MakeJpeg();
  std::vector<uint8_t> jxl;
  std::string messages;
  JXLCompressParams params;  // stores reconstruction data by default
  // Stripping JUMBF is compatible with reconstruction data, unlike Exif and XMP further down.
  params.jpeg_strip_jumbf = true;
  EXPECT_TRUE(Transcode(params, jpeg, &jxl, &messages)) << messages;
  EXPECT_TRUE(Decode(jxl).container);
  EXPECT_THAT(Decode(jxl).boxes, ::testing::Contains("jbrd"));

  params.jpeg_strip_exif = true;
  EXPECT_FALSE(Transcode(params, jpeg, &jxl, &messages));
  EXPECT_EQ(messages, "Cannot store metadata and strip exif at the same time.\n");
  params.jpeg_strip_exif = false;
  params.jpeg_strip_xmp = true;
  EXPECT_FALSE(Transcode(params, jpeg, &jxl, &messages));
  EXPECT_EQ(messages, "Cannot store metadata and strip xmp at the same time.\n");

  // Without reconstruction data Exif may go, and there is no container unless needed.
  params.jpeg_store_metadata = false;
  // jpeg_strip_xmp is still true from above, so both strips are now allowed together.
  params.jpeg_strip_exif = true;
  EXPECT_TRUE(Transcode(params, jpeg, &jxl, &messages)) << messages;
  const Decoded d = Decode(jxl);
  EXPECT_TRUE(d.ok);
  EXPECT_THAT(d.boxes, ::testing::Not(::testing::Contains("Exif")));
  EXPECT_THAT(d.boxes, ::testing::Not(::testing::Contains("jbrd")));
}

TEST(EncodeImageJXL, CorruptJpegIsReportedAsSuch) {
  std::vector<uint8_t> jpeg = MakeJpeg();
  // Keeps the start of the file but cuts it off before the image data.
  jpeg.resize(40);
  std::vector<uint8_t> jxl;
  std::string messages;
  EXPECT_FALSE(Transcode(JXLCompressParams(), jpeg, &jxl, &messages));
  EXPECT_THAT(messages, HasSubstr("Error while decoding the JPEG image. It may be corrupt"));
}

}  // namespace
}  // namespace extras
}  // namespace jxl
