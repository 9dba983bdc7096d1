/*
 * Pins down the decoder's helpers one at a time: file naming and counting, background colors,
 * pixel formats and bit depth, and the option table with its help text. The tests use hand-made
 * values and decode no image. The option tests go through Registered, which joins a fresh argument
 * struct to its own parser so that no state passes from one test to the next.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jxl/tools/cmdline.h"
#include "jxl/zelldec/background.h"
#include "jxl/zelldec/decode_settings.h"
#include "jxl/zelldec/decompress_args.h"
#include "jxl/zelldec/output_naming.h"

namespace jpegxl::tools {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The width comes from the last index, n - 1. Of 12 files the last is 11, giving two digits; of 10
// it is 9, giving one; of 101 it is 100, giving three.
TEST(ZelldecNaming, NofM) {
  EXPECT_EQ(NofM(3, 12), "03");
  EXPECT_EQ(NofM(11, 12), "11");
  EXPECT_EQ(NofM(7, 10), "7");
  EXPECT_EQ(NofM(0, 1), "0");
  EXPECT_EQ(NofM(5, 101), "005");
}

TEST(ZelldecNaming, FileNames) {
  struct Case {
    const char* output;
    const char* extension;
    size_t channel, n_channels, frame, n_frames;
    const char* name;
  };
  // The columns are channel, channel count, frame, frame count. A number is added only when its
  // count is above 1, and the frame number precedes the channel number. The main image of a.png
  // keeps its plain name even beside an extra channel, while stdout ignores all numbering.
  const Case cases[] = {
      {"out.ppm", ".ppm", 0, 1, 0, 1, "out.ppm"},
      {"out.ppm", ".ppm", 0, 1, 2, 3, "out.ppm-2.ppm"},
      {"out.ppm", ".ppm", 0, 1, 3, 12, "out.ppm-03.ppm"},
      {"a.ppm", ".ppm", 1, 3, 0, 1, "a.ppm-ec1.pgm"},
      {"a.ppm", ".ppm", 2, 3, 1, 2, "a.ppm-1-ec2.pgm"},
      {"a.PPM", ".PPM", 1, 2, 0, 1, "a.PPM-ec1.PPM"},  // the .pgm swap is for ".ppm" as typed
      {"a.png", ".png", 1, 2, 0, 1, "a.png-ec1.png"},
      {"a.png", ".png", 0, 2, 0, 1, "a.png"},
      {"x.png", ".ppm", 0, 1, 1, 2, "x.png-1.ppm"},  // --output_format ppm
      {"-", ".ppm", 1, 2, 1, 2, "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OutputFileName(c.output, c.extension, c.channel, c.n_channels, c.frame, c.n_frames),
              c.name);
  }
}

TEST(ZelldecNaming, CountsAndShortWriterLists) {
  using jxl::extras::EncodedImage;
  const std::vector<uint8_t> file = {1};
  EncodedImage encoded;
  encoded.bitstreams = {file, file, file};
  // Two extra channels of three frames each, which together with the main image make the three
  // channels expected below.
  encoded.extra_channel_bitstreams = {{file, file, file}, {file, file, file}};

  OutputCounts counts = CountOutputs(encoded, /*output_extra_channels=*/false,
                                     /*one_file_per_frame=*/false);
  EXPECT_EQ(counts.channels, 1u);
  EXPECT_EQ(counts.frames, 1u);
  counts = CountOutputs(encoded, true, true);
  EXPECT_EQ(counts.channels, 3u);
  EXPECT_EQ(counts.frames, 3u);
  EXPECT_TRUE(HasEveryBitstream(encoded, counts));

  // One extra channel's list is a frame short: refused, not read past.
  encoded.extra_channel_bitstreams[1].pop_back();
  EXPECT_FALSE(HasEveryBitstream(encoded, counts));
  // With extra channels left out of the counts, the shortened list is never looked at.
  EXPECT_TRUE(HasEveryBitstream(encoded, CountOutputs(encoded, false, true)));
  // Without frames as files only the first entry of each list is read.
  EXPECT_TRUE(HasEveryBitstream(encoded, CountOutputs(encoded, true, false)));
  // Counts that announce more than the writer made (and no main bitstream at all).
  EXPECT_FALSE(HasEveryBitstream(encoded, {4, 3}));
  // The empty braces give the default counts of one channel and one frame, yet an image without a
  // main bitstream is still refused.
  EXPECT_FALSE(HasEveryBitstream(EncodedImage(), {}));
}

TEST(ZelldecBackground, Colours) {
  struct Case {
    const char* text;
    bool ok;
    float r, g, b;
  };
  // Components are the parsed number's bytes divided by 255, so 80 in hex is 128 / 255. The low
  // three bytes of -1 are all FF, which makes white. Color names are matched with their case, and
  // the text after the hash has to be six characters long.
  const Case cases[] = {
      {"white", true, 1, 1, 1},
      {"black", true, 0, 0, 0},
      {"#00ff00", true, 0, 1, 0},
      {"#FF8000", true, 1, 128.0f / 255, 0},
      {"#-00001", true, 1, 1, 1},                  // strtol reads -1
      {"#12345z", true, 0x01 / 255.0f, 0x23 / 255.0f, 0x45 / 255.0f},  // five digits: 0x12345
      {"#zzzzzz", false, 0, 0, 0},
      {"grey", false, 0, 0, 0},
      {"#00ff0", false, 0, 0, 0},
      {"#00ff000", false, 0, 0, 0},
      {"White", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // No valid component is negative, so one that the parser left unset fails the comparison.
    float rgb[3] = {-1, -1, -1};
    EXPECT_EQ(ParseBackgroundColor(c.text, rgb), c.ok) << c.text;
    // For refused text only the return value is pinned; the contents of rgb are left open.
    if (!c.ok) continue;
    EXPECT_FLOAT_EQ(rgb[0], c.r) << c.text;
    EXPECT_FLOAT_EQ(rgb[1], c.g) << c.text;
    EXPECT_FLOAT_EQ(rgb[2], c.b) << c.text;
  }
}

TEST(ZelldecSettings, FloatFormatsAndAlphaTwins) {
  const std::vector<JxlPixelFormat> floats = FloatOutputFormats();
  ASSERT_EQ(floats.size(), 8u);
  // Formats come in pairs per channel count, big endian first: indices 0 and 1 have one channel, 6
  // and 7 have four.
  for (size_t i = 0; i < floats.size(); ++i) {
    EXPECT_EQ(floats[i].num_channels, i / 2 + 1);
    EXPECT_EQ(floats[i].data_type, JXL_TYPE_FLOAT);
    EXPECT_EQ(floats[i].endianness, i % 2 == 0 ? JXL_BIG_ENDIAN : JXL_LITTLE_ENDIAN);
    EXPECT_EQ(floats[i].align, 0u);
  }
  const std::vector<JxlPixelFormat> writer = {{3, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, 0},
                                              {4, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, 0},
                                              {1, JXL_TYPE_UINT16, JXL_LITTLE_ENDIAN, 0}};
  // The three-channel and one-channel entries each gain a twin with one more channel. The
  // four-channel entry already has alpha and gains none, so 3 + 2 makes 5.
  const std::vector<JxlPixelFormat> twins = WithAlphaTwins(writer);
  ASSERT_EQ(twins.size(), 5u);  // appended after the whole list, in the order they copy
  EXPECT_EQ(twins[3].num_channels, 4u);
  EXPECT_EQ(twins[3].data_type, JXL_TYPE_UINT8);
  EXPECT_EQ(twins[4].num_channels, 2u);
  EXPECT_EQ(twins[4].data_type, JXL_TYPE_UINT16);
  EXPECT_EQ(twins[4].endianness, JXL_LITTLE_ENDIAN);
}

// Zero and the negative values select a rule, and -7 behaves like -1. A positive value becomes a
// custom depth, with zero exponent bits marking integer samples.
TEST(ZelldecSettings, BitDepthMapping) {
  EXPECT_EQ(OutputBitDepth(0).type, JXL_BIT_DEPTH_FROM_CODESTREAM);
  EXPECT_EQ(OutputBitDepth(-1).type, JXL_BIT_DEPTH_FROM_PIXEL_FORMAT);
  EXPECT_EQ(OutputBitDepth(-7).type, JXL_BIT_DEPTH_FROM_PIXEL_FORMAT);
  const JxlBitDepth custom = OutputBitDepth(10);
  EXPECT_EQ(custom.type, JXL_BIT_DEPTH_CUSTOM);
  EXPECT_EQ(custom.bits_per_sample, 10u);
  EXPECT_EQ(custom.exponent_bits_per_sample, 0u);
}

// The parser writes through the addresses it was given at registration, so the arguments and the
// parser have to live together. A copy of this struct would still parse into the original's
// fields.
struct Registered {
  DecompressArgs args;
  CommandLineParser cmdline;
  Registered() { args.AddCommandLineOptions(&cmdline); }
  // The vector is taken by value so that the program name can be put in front, where a real argv
  // has it. The path fields keep pointing at the callers' string literals, which outlive this
  // copy.
  bool Parse(std::vector<const char*> argv) {
    argv.insert(argv.begin(), "zelldec");
    return cmdline.Parse(static_cast<int>(argv.size()), argv.data());
  }
};

TEST(ZelldecOptions, IdsAndValues) {
  Registered r;
  // Both ids depend on registration order, so an option added ahead of them changes these numbers.
  // The second also presumes a built JPEG writer; without one the id stays -1.
  EXPECT_EQ(r.args.bits_per_sample_id, 9);
  EXPECT_EQ(r.args.jpeg_quality_id, 16);
  ASSERT_TRUE(r.Parse({"in.jxl", "out.jpg", "-q", "010", "--norender_spotcolors",
                       "--no_coalescing", "-s", "4", "--num_threads", "-1", "-v", "-v"}));
  // The leading zero makes the number octal, so 010 is 8. The -1 after --num_threads is taken as
  // its value and not as another option.
  EXPECT_EQ(r.args.jpeg_quality, 8u);
  EXPECT_TRUE(r.cmdline.OptionAt(r.args.jpeg_quality_id)->matched());
  EXPECT_FALSE(r.cmdline.OptionAt(r.args.bits_per_sample_id)->matched());
  EXPECT_FALSE(r.args.render_spotcolors);
  EXPECT_FALSE(r.args.coalescing);
  EXPECT_EQ(r.args.downsampling, 4u);
  EXPECT_EQ(r.cmdline.verbosity, 2);
  EXPECT_STREQ(r.args.input_path, "in.jxl");
  EXPECT_STREQ(r.args.output_path, "out.jpg");

  Registered twice;
  // The last value of a repeated option wins, whether it is attached with an equals sign or given
  // as the next argument. Parsing accepts -j and -J together, and a missing input path as well;
  // Run deals with both afterwards.
  ASSERT_TRUE(twice.Parse({"--background=black", "--background", "#102030", "-j", "-J"}));
  EXPECT_EQ(twice.args.background, "#102030");
  EXPECT_TRUE(twice.args.pixels_to_jpeg);
  EXPECT_TRUE(twice.args.reconstruct_jpeg);
}

TEST(ZelldecOptions, HelpAtVerbosityZero) {
  Registered r;
  ASSERT_TRUE(r.Parse({}));
  // Capture has to start before PrintHelp, because it collects only what reaches stdout from then
  // on.
  CaptureStdout();
  r.cmdline.PrintHelp();
  // The whole text is compared, so a changed word, an added basic option or an advanced option
  // leaking into level 0 fails the test.
  EXPECT_EQ(GetCapturedStdout(),
            "Usage: zelldec INPUT OUTPUT [OPTIONS...]\n"
            " INPUT\n"
            "    The compressed input file (JXL). Use '-' for input from stdin.\n"
            " OUTPUT\n"
            "    The output format can be PPM, PNM, PFM, PAM, PGX, PNG, APNG, JPEG\n"
            "    To extract metadata, use output format EXIF, XMP, or JUMBF.\n"
            "    The format is selected based on extension ('filename.png') or can be "
            "overwritten by using --output_format.\n"
            "    Use '-' for output to stdout (e.g. '- --output_format ppm')\n"
            "\nBasic options:\n"
            " -V, --version\n"
            "    Print version number and exit.\n"
            " --quiet\n"
            "    Silence output (except for errors).\n"
            " -v, --verbose\n"
            "    Verbose output; can be repeated and also applies to help (!).\n"
            "\n -h, --help\n"
            "    Prints this help message. Add -v (up to a total of 2 times) to see more "
            "options.\n");
}

TEST(ZelldecOptions, HelpAtVerbosityTwoListsEverything) {
  Registered r;
  ASSERT_TRUE(r.Parse({"-v", "-v"}));
  CaptureStdout();
  r.cmdline.PrintHelp();
  const std::string help = GetCapturedStdout();
  // The leading space and the newline tie each entry to a whole flag line, so a mention of the
  // same option inside another's description does not match.
  for (const char* flags :
       {" --output_format=OUTPUT_FORMAT_DESC\n", " --num_threads=N\n", " --bits_per_sample=N\n",
        " --display_nits=N\n", " --color_space=COLORSPACE_DESC\n",
        " -s 1|2|4|8, --downsampling=1|2|4|8\n", " --allow_partial_files\n",
        " -j, --pixels_to_jpeg\n", " -J, --reconstruct_jpeg\n", " -q N, --jpeg_quality=N\n",
        "\nOptions for experimentation / benchmarking:\n", " --num_reps=N\n",
        " --disable_output\n", " --output_extra_channels\n", " --output_frames\n",
        " --use_sjpeg\n", " --norender_spotcolors\n", " --no_coalescing\n",
        " --preview_out=FILENAME\n", " --icc_out=FILENAME\n", " --orig_icc_out=FILENAME\n",
        " --metadata_out=FILENAME\n", " --background=#NNNNNN\n", " --alpha_blend\n",
        " --print_read_bytes\n"}) {
    EXPECT_NE(help.find(flags), std::string::npos) << flags;
  }
  // One early and one late option stand for the order of the experimental group.
  EXPECT_LT(help.find("--num_reps"), help.find("--print_read_bytes"));
  // At the highest level there is nothing more to reveal, so the closing line no longer suggests
  // adding -v.
  EXPECT_TRUE(help.ends_with("Prints this help message. All options are shown above.\n"));
}

}  // namespace
}  // namespace jpegxl::tools
