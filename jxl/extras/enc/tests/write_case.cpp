// Test-only program: builds a packed pixel file from raw samples given on the command line, runs
// one writer (chosen by extension) and writes every byte buffer it produced, so independent tools
// can judge them. Prints one summary line; exits 1 with "Encode failed" when the writer fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "jxl/extras/enc/alpha_blend.h"
#include "jxl/extras/enc/encode.h"

namespace {

using jxl::extras::PackedFrame;
using jxl::extras::PackedImage;
using jxl::extras::PackedPixelFile;

// Exit code 2 separates bad arguments and file errors from a failed conversion, which exits with
// 1. Being noreturn, it can also end the parsers below without a return value.
[[noreturn]] void Usage(const char* why) {
  fprintf(stderr, "write_case: %s\n", why);
  exit(2);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Usage(("cannot read " + path).c_str());
  // Stream buffer iterators deliver every byte, whitespace included; the empty braces are the end
  // iterator.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // One test covers both steps, because a failed open leaves the stream in a failed state through
  // the write.
  if (!out) Usage(("cannot write " + path).c_str());
}

// "1,2,3" gives three values and an empty text gives none. An item that is not a number, such as
// the middle one of "1,,2", makes stoul throw.
std::vector<uint32_t> NumberList(const std::string& text) {
  std::vector<uint32_t> values;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) values.push_back(std::stoul(item));
  return values;
}

JxlDataType ParseType(const std::string& name) {
  if (name == "u8") return JXL_TYPE_UINT8;
  if (name == "u16") return JXL_TYPE_UINT16;
  if (name == "f32") return JXL_TYPE_FLOAT;
  if (name == "f16") return JXL_TYPE_FLOAT16;
  Usage("type must be u8, u16, f32 or f16");
}

// Names the order the sample bytes already have. They are copied as they are, so this option
// labels the data and converts nothing.
JxlEndianness ParseEndianness(const std::string& name) {
  if (name == "big") return JXL_BIG_ENDIAN;
  if (name == "little") return JXL_LITTLE_ENDIAN;
  if (name == "native") return JXL_NATIVE_ENDIAN;
  Usage("endianness must be big, little or native");
}

// Chromaticities of the named white points and primaries, so cHRM has real values.
void FillChromaticities(JxlColorEncoding* c) {
  // Other white points keep the coordinates they had.
  if (c->white_point == JXL_WHITE_POINT_D65) {
    c->white_point_xy[0] = 0.3127;
    c->white_point_xy[1] = 0.3290;
  } else if (c->white_point == JXL_WHITE_POINT_DCI) {
    c->white_point_xy[0] = 0.314;
    c->white_point_xy[1] = 0.351;
  }
  // Each table runs red x, red y, green x, green y, blue x, blue y, the order in which it is
  // unpacked below.
  const double srgb[6] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
  const double p3[6] = {0.680, 0.320, 0.265, 0.690, 0.150, 0.060};
  const double bt2100[6] = {0.708, 0.292, 0.170, 0.797, 0.131, 0.046};
  const double* xy = c->primaries == JXL_PRIMARIES_SRGB   ? srgb
                     : c->primaries == JXL_PRIMARIES_P3   ? p3
                     : c->primaries == JXL_PRIMARIES_2100 ? bt2100
                                                          : nullptr;
  // Primaries without a table leave their fields untouched.
  if (xy == nullptr) return;
  c->primaries_red_xy[0] = xy[0];
  c->primaries_red_xy[1] = xy[1];
  c->primaries_green_xy[0] = xy[2];
  c->primaries_green_xy[1] = xy[3];
  c->primaries_blue_xy[0] = xy[4];
  c->primaries_blue_xy[1] = xy[5];
}

// Takes the next image from a buffer holding several back to back and moves *offset past it. With
// 3x2 8-bit RGB an image is 18 bytes, so the second call starts at 18.
PackedImage ImageFrom(const std::vector<uint8_t>& samples, size_t* offset, size_t xsize,
                      size_t ysize, const JxlPixelFormat& format) {
  auto image = PackedImage::Create(xsize, ysize, format);
  if (!image.ok()) Usage("cannot create image");
  PackedImage result = std::move(image).value_();
  // The subtraction cannot wrap: *offset starts at 0 and only advances by a size that has passed
  // this check. Surplus bytes at the end are ignored.
  if (samples.size() - *offset < result.pixels_size) Usage("too few samples");
  memcpy(result.pixels(), samples.data() + *offset, result.pixels_size);
  *offset += result.pixels_size;
  return result;
}

// What one --ec option supplies; samples holds the channel's images for all frames, one after
// another.
struct ExtraChannel {
  JxlExtraChannelType type;
  uint32_t bits;
  std::vector<uint8_t> samples;
};

}  // namespace

// Options are only collected at first and the images built after the loop, since their layout
// depends on size, type, colour count and alpha together. This lets the options come in any order.
int main(int argc, char** argv) {
  if (argc < 3) Usage("usage: write_case OUT_PREFIX EXT [options]");
  const std::string prefix = argv[1];
  const std::string extension = argv[2];
  size_t xsize = 1, ysize = 1, frames = 1;
  uint32_t color = 3, bits = 8, exp_bits = 0;
  bool alpha = false;
  // The channel count is provisional and is set again once --color and --alpha are known.
  JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, 0};
  std::vector<uint8_t> samples;
  std::vector<ExtraChannel> extra_channels;
  std::vector<uint32_t> durations;
  std::vector<float> blend_background;
  std::vector<std::pair<std::string, std::string>> options;
  PackedPixelFile ppf;
  ppf.color_encoding.color_space = JXL_COLOR_SPACE_RGB;
  ppf.color_encoding.white_point = JXL_WHITE_POINT_D65;
  ppf.color_encoding.primaries = JXL_PRIMARIES_SRGB;
  ppf.color_encoding.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
  ppf.color_encoding.rendering_intent = JXL_RENDERING_INTENT_RELATIVE;
  bool have_preview = false;
  size_t preview_xsize = 0, preview_ysize = 0;
  std::vector<uint8_t> preview_samples;

  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    // Advances the loop's own index, so a consumed value is not parsed as an option afterwards.
    // Calls stay in separate statements where an option has several values, which fixes the order
    // they are read in.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) Usage(("missing value for " + arg).c_str());
      return argv[++i];
    };
    if (arg == "--size") {
      xsize = std::stoull(next());
      ysize = std::stoull(next());
    } else if (arg == "--color") {
      color = std::stoul(next());
    } else if (arg == "--alpha") {
      alpha = true;
    } else if (arg == "--premultiplied") {
      ppf.info.alpha_premultiplied = JXL_TRUE;
    } else if (arg == "--type") {
      format.data_type = ParseType(next());
    } else if (arg == "--endian") {
      format.endianness = ParseEndianness(next());
    } else if (arg == "--bits") {
      bits = std::stoul(next());
    } else if (arg == "--exp-bits") {
      exp_bits = std::stoul(next());
    } else if (arg == "--frames") {
      frames = std::stoull(next());
    } else if (arg == "--pixels") {
      samples = ReadFile(next());
    } else if (arg == "--ec") {
      ExtraChannel ec;
      // The type is taken as a number, so values without a named enumerator can be passed as well.
      ec.type = static_cast<JxlExtraChannelType>(std::stoul(next()));
      ec.bits = std::stoul(next());
      ec.samples = ReadFile(next());
      extra_channels.push_back(std::move(ec));
    } else if (arg == "--animation") {
      ppf.info.have_animation = JXL_TRUE;
      ppf.info.animation.tps_numerator = std::stoul(next());
      ppf.info.animation.tps_denominator = std::stoul(next());
      ppf.info.animation.num_loops = std::stoul(next());
    } else if (arg == "--durations") {
      durations = NumberList(next());
    } else if (arg == "--encoding") {
      // color space, white point, primaries, transfer function (library values)
      const std::vector<uint32_t> v = NumberList(next());
      // Exactly four are required because v[0] to v[3] are read without further checks.
      if (v.size() != 4) Usage("--encoding takes cs,wp,prim,tf");
      ppf.color_encoding.color_space = static_cast<JxlColorSpace>(v[0]);
      ppf.color_encoding.white_point = static_cast<JxlWhitePoint>(v[1]);
      ppf.color_encoding.primaries = static_cast<JxlPrimaries>(v[2]);
      ppf.color_encoding.transfer_function = static_cast<JxlTransferFunction>(v[3]);
    } else if (arg == "--gamma") {
      ppf.color_encoding.gamma = std::stod(next());
    } else if (arg == "--icc-primary") {
      ppf.primary_color_representation = jxl::extras::ColorRepresentation::kIccIsPrimary;
    } else if (arg == "--intensity") {
      ppf.info.intensity_target = std::stof(next());
    } else if (arg == "--orientation") {
      ppf.info.orientation = static_cast<JxlOrientation>(std::stoul(next()));
    } else if (arg == "--icc") {
      ppf.icc = ReadFile(next());
    } else if (arg == "--exif") {
      ppf.metadata.exif = ReadFile(next());
    } else if (arg == "--xmp") {
      ppf.metadata.xmp = ReadFile(next());
    } else if (arg == "--iptc") {
      ppf.metadata.iptc = ReadFile(next());
    } else if (arg == "--jumbf") {
      ppf.metadata.jumbf = ReadFile(next());
    } else if (arg == "--preview") {
      have_preview = true;
      preview_xsize = std::stoull(next());
      preview_ysize = std::stoull(next());
      preview_samples = ReadFile(next());
    } else if (arg == "--option") {
      const std::string kv = next();
      // Splits at the first equals sign, so "a=b=c" gives key "a" and value "b=c".
      const size_t eq = kv.find('=');
      if (eq == std::string::npos) Usage("--option takes key=value");
      options.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    } else if (arg == "--alpha-blend") {
      // Scales 0..255 to 0..1, so 51 becomes 0.2.
      for (uint32_t v : NumberList(next())) blend_background.push_back(v / 255.0f);
      // AlphaBlend receives a bare pointer with no length, so the count is checked here.
      if (blend_background.size() != 3) Usage("--alpha-blend takes r,g,b (0..255)");
    } else {
      Usage(("unknown option " + arg).c_str());
    }
  }
  // Runs after the loop so that the coordinates match the final choice of white point and
  // primaries.
  FillChromaticities(&ppf.color_encoding);

  // A reference into ppf, so values the options already stored there, such as orientation and
  // animation, are kept.
  JxlBasicInfo& info = ppf.info;
  info.xsize = xsize;
  info.ysize = ysize;
  info.num_color_channels = color;
  info.bits_per_sample = bits;
  info.exponent_bits_per_sample = exp_bits;
  // Alpha shares the colour image's samples and therefore its depth.
  info.alpha_bits = alpha ? bits : 0;
  info.alpha_exponent_bits = alpha ? exp_bits : 0;
  // Alpha is counted here although it gets no entry in extra_channels_info.
  info.num_extra_channels = (alpha ? 1 : 0) + extra_channels.size();
  format.num_channels = color + (alpha ? 1 : 0);
  for (size_t i = 0; i < extra_channels.size(); ++i) {
    jxl::extras::ExtraChannelEntry entry;
    // This call fills in the defaults for the type, depth included, so it must come before
    // bits_per_sample is set.
    JxlEncoderInitExtraChannelInfo(extra_channels[i].type, &entry.ec_info);
    entry.ec_info.bits_per_sample = extra_channels[i].bits;
    // With alpha present index 0 is taken, so the first --ec channel becomes 1.
    entry.index = i + (alpha ? 1 : 0);
    ppf.extra_channels_info.push_back(std::move(entry));
  }
  // Extra channels inherit the colour's sample type and byte order, so the files given to --ec
  // must be stored in the same way.
  JxlPixelFormat ec_format = format;
  ec_format.num_channels = 1;
  size_t offset = 0;
  // Each channel reads from its own buffer and needs its own position, which carries over from
  // frame to frame.
  std::vector<size_t> ec_offsets(extra_channels.size(), 0);
  for (size_t f = 0; f < frames; ++f) {
    PackedFrame frame(ImageFrom(samples, &offset, xsize, ysize, format));
    // A durations list shorter than the frame count is allowed; the remaining frames get 0.
    frame.frame_info.duration = f < durations.size() ? durations[f] : 0;
    frame.frame_info.is_last = f + 1 == frames;
    for (size_t e = 0; e < extra_channels.size(); ++e) {
      frame.extra_channels.push_back(
          ImageFrom(extra_channels[e].samples, &ec_offsets[e], xsize, ysize, ec_format));
    }
    ppf.frames.push_back(std::move(frame));
  }
  if (have_preview) {
    info.have_preview = JXL_TRUE;
    info.preview.xsize = preview_xsize;
    info.preview.ysize = preview_ysize;
    size_t preview_offset = 0;
    // The preview uses the colour format, so with --alpha its samples must include alpha too.
    ppf.preview_frame = std::make_unique<PackedFrame>(
        ImageFrom(preview_samples, &preview_offset, preview_xsize, preview_ysize, format));
  }

  // Blending changes ppf itself, so it has to come before encoding. It is skipped when no
  // background was given.
  if (!blend_background.empty() && !jxl::extras::AlphaBlend(&ppf, blend_background.data())) {
    fprintf(stderr, "AlphaBlend failed\n");
    return 1;
  }
  std::unique_ptr<jxl::extras::Encoder> encoder = jxl::extras::Encoder::FromExtension(extension);
  if (!encoder) {
    fprintf(stderr, "no writer for %s\n", extension.c_str());
    return 1;
  }
  for (const auto& [key, value] : options) encoder->options[key] = value;
  jxl::extras::EncodedImage encoded;
  if (!encoder->Encode(ppf, &encoded, nullptr)) {
    fprintf(stderr, "Encode failed\n");
    return 1;
  }
  for (size_t i = 0; i < encoded.bitstreams.size(); ++i) {
    // No dot is added, so EXT must bring its own: "out" and ".ppm" give "out-0.ppm".
    WriteFile(prefix + "-" + std::to_string(i) + extension, encoded.bitstreams[i]);
  }
  for (size_t e = 0; e < encoded.extra_channel_bitstreams.size(); ++e) {
    for (size_t i = 0; i < encoded.extra_channel_bitstreams[e].size(); ++i) {
      // Empty buffers are written as well, as zero-length files. PAM produces these, because its
      // extra channels travel inside the frame file.
      WriteFile(prefix + "-ec" + std::to_string(e) + "-" + std::to_string(i) + extension,
                encoded.extra_channel_bitstreams[e][i]);
    }
  }
  // The side outputs are written only when they have content, so a missing file means that the
  // writer returned none.
  if (!encoded.icc.empty()) WriteFile(prefix + ".icc", encoded.icc);
  if (!encoded.preview_bitstream.empty()) {
    // The preview gets the .npy suffix whatever EXT was.
    WriteFile(prefix + "-preview.npy", encoded.preview_bitstream);
  }
  if (!encoded.metadata.empty()) WriteFile(prefix + ".json", encoded.metadata);
  // The second number counts channels, not files: two channels over three frames print 2, though
  // six files were written.
  printf("bitstreams %zu extra_channels %zu\n", encoded.bitstreams.size(),
         encoded.extra_channel_bitstreams.size());
  return 0;
}
