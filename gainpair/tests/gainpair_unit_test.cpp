// Unit tests of gainpair's own logic: the option reader, raw layouts and loading, the metadata
// text file, and the conversions and PSNR arithmetic of the measurement.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gainpair/gainpair_input.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary directory for one test, deleted with its contents
// when the object goes. The paths it returns are strings, while the run record keeps only `const
// char*` pointers, so a test must hold the string in a named variable for as long as the record
// uses it.
class TempDir {
 public:
  TempDir() {
    // The process id keeps test processes running at the same time apart, and the counter keeps
    // apart several folders made by one process.
    path_ = fs::temp_directory_path() / ("gainpair-unit-" + std::to_string(getpid()) + "-" +
                                         std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string File(const std::string& name, const std::string& content) const {
    const std::string p = (path_ / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // content is in the file before the path is returned. A second call with the same name
    // replaces the first content.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// ---- option reader ----------------------------------------------------------------------------

struct OptionCase {
  std::vector<const char*> words;  // after argv[0]
  std::vector<int> letters;        // returned, in order, ending with -1 or '?'
  // Not looked up for the closing -1 or '?', because the loop stops first, so this list may be one
  // shorter than `letters`.
  std::vector<std::string> values; // optarg_s after each letter ("" for null)
  // Everything printed over the whole sequence of calls, compared once after the loop; an empty
  // text therefore also requires that accepted options print nothing.
  std::string stderrText;
};

TEST(OptionReader, ReadsLettersValuesAndRefusals) {
  const OptionCase cases[] = {
      // Only the letter after the dash counts; the value is always the next word.
      {{"-pfile.raw", "x.raw", "-P", "-w", "64"}, {'p', 'P', 'w', -1}, {"x.raw", "", "64"}, ""},
      // A value may begin with a dash.
      {{"-z", "-m"}, {'z', -1}, {"-m"}, ""},
      {{"-m"}, {'?'}, {""}, "option -m requires an argument\n"},
      {{"x.raw"}, {'?'}, {""}, "invalid option x.raw\n"},
      {{"-"}, {'?'}, {""}, "invalid option -\n"},
      {{"-Z", "1"}, {'?'}, {""}, "unsupported option -Z\n"},
      {{"--help"}, {'?'}, {""}, "unsupported option --help\n"},
      // The separator of the option string is found too: a letter without value for main to refuse.
      {{"-:"}, {':', -1}, {""}, ""},
  };
  for (const OptionCase& c : cases) {
    // getopt_s takes pointers to non-const char, hence the casts; the words are string literals,
    // so writing through them would be undefined. No null entry closes the list, so the reader has
    // to go by the count.
    std::vector<char*> argv = {const_cast<char*>("gainpair")};
    for (const char* w : c.words) argv.push_back(const_cast<char*>(w));
    // The reader keeps its position in globals that outlive a case. Without this reset the next
    // case would start at the index where the last one stopped; 1 skips the program name.
    optind_s = 1;
    optarg_s = nullptr;
    testing::internal::CaptureStderr();
    for (size_t i = 0; i < c.letters.size(); ++i) {
      const int letter = getopt_s(static_cast<int>(argv.size()), argv.data(), kGainpairOptions);
      EXPECT_EQ(letter, c.letters[i]) << c.words[0] << " step " << i;
      // Both results end a sequence, and leaving here also keeps the lookup in `values` below
      // within bounds.
      if (letter == -1 || letter == '?') break;
      EXPECT_EQ(optarg_s ? std::string(optarg_s) : std::string(), c.values[i]) << c.words[0];
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText) << c.words[0];
  }
}

// ---- raw layouts and loading ------------------------------------------------------------------

TEST(RawLayout, PlaneSizesAreCheckedAndUseTruncatedHalves) {
  PlaneSizes s;
  // 5 x 3 has 15 luma bytes, and each chroma plane has 5/2 * 3/2 = 2 * 1 = 2 bytes, so the odd
  // last column and row add no chroma.
  ASSERT_TRUE(RawPlaneSizes(UHDR_IMG_FMT_12bppYCbCr420, 5, 3, &s));
  EXPECT_EQ(s.bytes[0], 15u);
  EXPECT_EQ(s.bytes[1], 2u);
  EXPECT_EQ(s.bytes[2], 2u);
  // Two bytes per luma sample give 6 * 4 * 2 = 48. The second plane interleaves Cb and Cr, so its
  // 3 * 2 pairs of 4 bytes give 24.
  ASSERT_TRUE(RawPlaneSizes(UHDR_IMG_FMT_24bppYCbCrP010, 6, 4, &s));
  EXPECT_EQ(s.bytes[0], 48u);
  EXPECT_EQ(s.bytes[1], 24u);
  // Four 16-bit components make 8 bytes a pixel: 3 * 2 * 8 = 48.
  ASSERT_TRUE(RawPlaneSizes(UHDR_IMG_FMT_64bppRGBAHalfFloat, 3, 2, &s));
  EXPECT_EQ(s.bytes[0], 48u);
  EXPECT_FALSE(RawPlaneSizes(UHDR_IMG_FMT_32bppRGBA1010102, 0, 4, &s));
  EXPECT_FALSE(RawPlaneSizes(UHDR_IMG_FMT_32bppRGBA1010102, 4, -1, &s));
  // A format of the library for which the program has no raw file layout is refused, just like a
  // bad size.
  EXPECT_FALSE(RawPlaneSizes(UHDR_IMG_FMT_8bppYCbCr400, 4, 4, &s));
  // 2^40 * 2^40 * 8 is 2^83, which wraps to 0 in 64 bits. An unchecked product would look like a
  // valid empty plane, so the overflow has to be detected.
  const int64_t huge = int64_t{1} << 40;
  EXPECT_FALSE(RawPlaneSizes(UHDR_IMG_FMT_64bppRGBAHalfFloat, huge, huge, &s));
}

TEST(RawLoading, ShortLongEmptyAndMissingFiles) {
  TempDir dir;
  const int w = 6, h = 4;
  // For 6 x 4 this is 48 bytes of luma and 3 * 2 * 4 = 24 of chroma. A file one byte short fills
  // the first plane and fails in the second (24 wanted, 23 read); an empty one fails in the first
  // (48 wanted, 0 read) and the second plane is not tried, since only one message is expected.
  const size_t lumaBytes = w * h * 2, chromaBytes = (w / 2) * (h / 2) * 4;
  struct Case {
    std::string name;
    size_t size;
    bool ok;
    std::string message;
  } cases[] = {
      {"exact", lumaBytes + chromaBytes, true, ""},
      {"longer", lumaBytes + chromaBytes + 100, true, ""},
      {"one-short", lumaBytes + chromaBytes - 1, false,
       "failed to read : 24 bytes, read : 23 bytes\n"},
      {"empty", 0, false, "failed to read : 48 bytes, read : 0 bytes\n"},
  };
  for (const Case& c : cases) {
    GainpairInput run;
    run.width = w;
    run.height = h;
    // With the same byte everywhere, a 16-bit sample reads 0x4040 in either byte order.
    const std::string path = dir.File(c.name, std::string(c.size, '\x40'));
    run.hdrRawPath = path.c_str();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run.fillP010ImageHandle(), c.ok) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.name;
    if (c.ok) {
      // Strides count samples, not bytes: a row of interleaved chroma holds 3 pairs, which is 6
      // samples, the same as a luma row.
      EXPECT_EQ(run.hdrP010.stride[0], 6u);
      EXPECT_EQ(run.hdrP010.stride[1], 6u);
      // The chroma plane has 6 * 2 = 12 samples, so index 11 is the last one and shows that the
      // plane was filled to its end.
      EXPECT_EQ(static_cast<uint16_t*>(run.hdrP010.planes[1])[11], 0x4040);
    }
  }
  GainpairInput run;
  run.width = run.height = 2;
  const std::string missing = dir.Path("missing");
  run.sdrRawPath = missing.c_str();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(run.fillRGBA8888ImageHandle());
  // The raw loader reports a file it cannot open by itself, unlike the whole-file loader tested
  // further down.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "unable to open file : " + missing + "\n");
}

TEST(RawLoading, SizesOutsideWhatFitsFailWithAMessageBeforeAnyRead) {
  TempDir dir;
  const std::string path = dir.File("small", std::string(64, '\0'));
  // Covers a zero width, one negative side, and two negative sides whose product, 1, would pass a
  // check made on the area alone.
  for (const auto& [w, h] : {std::pair{0, 4}, {4, -3}, {-1, -1}}) {
    GainpairInput run;
    run.width = w;
    run.height = h;
    run.hdrRawPath = path.c_str();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(run.fillRGBA1010102ImageHandle());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("invalid raw image size"), std::string::npos);
    // A refused size must leave the plane pointer null, which shows that no buffer was attached to
    // the record.
    EXPECT_EQ(run.hdrRgba1010102.planes[0], nullptr);
  }
  // A declared size of petabytes with a small file: only what arrives is stored, then it fails.
  GainpairInput run;
  // 2^30 * 2^30 * 4 is 2^62 = 4611686018427387904, which still fits in 64 bits. The size check
  // lets it through, so it is the read that must cope with a file of only 64 bytes.
  run.width = run.height = 1 << 30;
  run.hdrRawPath = path.c_str();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(run.fillRGBA1010102ImageHandle());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "failed to read : 4611686018427387904 bytes, read : 64 bytes\n");
}

TEST(WholeFileLoading, SizesAndMessages) {
  TempDir dir;
  GainpairInput run;
  const std::string exif = dir.File("exif", "E");
  run.exifPath = exif.c_str();
  ASSERT_TRUE(run.fillExifMemoryBlock());
  // The one-byte file is the smallest that loads; size and capacity are both the length of the
  // file.
  EXPECT_EQ(run.exifBlock.data_sz, 1u);
  EXPECT_EQ(run.exifBlock.capacity, 1u);
  EXPECT_EQ(*static_cast<char*>(run.exifBlock.data), 'E');

  const std::string empty = dir.File("empty", "");
  run.sdrJpegPath = empty.c_str();
  // An empty file can be opened, but its length of 0 is refused with a message, so it is told
  // apart from a file that cannot be opened.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(run.fillSdrCompressedImageHandle());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "requested to read invalid length : 0 bytes from file : " + empty + "\n");

  // A missing file or a folder: no message of the loader's own (the driver names the input).
  const std::string missing = dir.Path("missing");
  run.gainMapJpegPath = missing.c_str();
  // Joining an empty name gives the path of the folder itself.
  const std::string folder = dir.Path("");
  run.ultraHdrPath = folder.c_str();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(run.fillGainMapCompressedImageHandle());
  EXPECT_FALSE(run.fillUhdrImageHandle());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // Starts as null so that the free at the end is valid whether or not the failed load left a
  // buffer behind.
  void* data = nullptr;
  testing::internal::CaptureStderr();
  // Asks for 5 bytes of a 1-byte file: a length beyond the end is an error and not a short read.
  EXPECT_FALSE(loadFile(exif.c_str(), data, 5));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "requested to read 5 bytes from file : " + exif + ", file contains only 1 bytes\n");
  std::free(data);
}

// ---- metadata text file -----------------------------------------------------------------------

struct MetadataResult {
  uhdr_gainmap_metadata metadata;
  std::string out;
  bool opened;
};

// Writes the text to a file, loads it through a new run record and returns what was stored and
// printed. The record's metadata starts at zero, so a field still at 0 was not set to anything
// else by the text. Another call with the same folder replaces the file.
MetadataResult ReadMetadata(const TempDir& dir, const std::string& text) {
  GainpairInput run;
  const std::string path = dir.File("meta.cfg", text);
  run.metadataPath = path.c_str();
  testing::internal::CaptureStdout();
  MetadataResult result;
  result.opened = run.fillGainMapMetadataDescriptor();
  result.out = testing::internal::GetCapturedStdout();
  // Copied out because the record is destroyed on return.
  result.metadata = run.gainMapMetadata;
  return result;
}

TEST(MetadataFile, ReadsOneOrThreeValuesAndReportsWhatItIgnores) {
  TempDir dir;
  // What happens to a line depends on how many items the scan finds. Two numbers after the key
  // make 3 items, and only 2 or 4 are accepted. A blank before the dashes fails to match at once,
  // but one after them is skipped, so "-- offsetHdr" works. "1.5abc" yields 1.5, because the
  // number ends at the first letter. For a single-valued key such as hdrCapacityMax, three numbers
  // are accepted and the first is used.
  const MetadataResult r = ReadMetadata(dir,
                                        "--gamma 2.2\n"
                                        "--maxContentBoost 1 2 3\n"
                                        "--minContentBoost 1 2\n"
                                        " --offsetSdr 0.5\n"
                                        "-- offsetHdr 0.25\n"
                                        "--hdrCapacityMax 4 2 2\n"
                                        "--hdrCapacityMin 1.5abc\n"
                                        "--useBaseColorSpace 0.9\n"
                                        "--MaxContentBoost 4\n"
                                        "\n"
                                        "--gamma\n"
                                        "--gamma 3");  // last line without newline; last one wins
  ASSERT_TRUE(r.opened);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(r.metadata.gamma[i], 3.0f);
    EXPECT_FLOAT_EQ(r.metadata.max_content_boost[i], static_cast<float>(i + 1));
    // Still the starting value, because the line with two numbers was dropped whole.
    EXPECT_FLOAT_EQ(r.metadata.min_content_boost[i], 0.0f);
    EXPECT_FLOAT_EQ(r.metadata.offset_sdr[i], 0.0f);
    EXPECT_FLOAT_EQ(r.metadata.offset_hdr[i], 0.25f);
  }
  EXPECT_FLOAT_EQ(r.metadata.hdr_capacity_max, 4.0f);
  EXPECT_FLOAT_EQ(r.metadata.hdr_capacity_min, 1.5f);
  // 0.9 is cut to 0 by the cast to int. As 0 is also the starting value, it is the absence of an
  // "Ignoring argument" message below that shows the line was accepted.
  EXPECT_EQ(r.metadata.use_base_cg, 0);
  // "Ignoring line" means that the scan found the wrong number of items; "Ignoring argument" means
  // that the line scanned but its key or number was refused. Keys are compared with case, so
  // MaxContentBoost is an unknown one.
  EXPECT_EQ(r.out,
            " Ignoring line --minContentBoost 1 2\n"
            " Ignoring line  --offsetSdr 0.5\n"
            " Ignoring argument MaxContentBoost\n"
            " Ignoring line \n"
            " Ignoring line --gamma\n");
}

TEST(MetadataFile, HostileLinesAreIgnoredSafely) {
  TempDir dir;
  const std::string key127(127, 'k');
  const std::string longKey(5000, 'g');
  // The scan stops at the first x after reading one number, so this line of over a million
  // characters counts as a plain "--gamma 2".
  const std::string longLine = "--gamma 2 " + std::string(1 << 20, 'x');
  // The two overlong keys are cut at 127 characters and refused because the next character is not
  // a blank. 1e30 is finite but outside int, and 1e50 is too large for a float and arrives as
  // infinity.
  const MetadataResult r = ReadMetadata(
      dir, "--" + longKey + " 1\n" +
               "--" + key127 + "9 1\n" +  // 128 characters before the blank: too long a key
               "--" + key127 + " 1\n" +   // 127 is allowed: an unknown key
               longLine + "\n" +
               "--useBaseColorSpace nan\n--useBaseColorSpace 1e30\n--useBaseColorSpace -inf\n"
               "--gamma nan\n--maxContentBoost 1 inf 2\n--hdrCapacityMin 1e50\n"
               "--useBaseColorSpace 1\n");
  ASSERT_TRUE(r.opened);
  // Set by the last line, so reading goes on normally after all the refused ones.
  EXPECT_EQ(r.metadata.use_base_cg, 1);
  EXPECT_FLOAT_EQ(r.metadata.gamma[0], 2.0f);  // the long line's first number
  // A triplet is checked whole before its first value is stored, so one infinity among "1 inf 2"
  // keeps all three out.
  EXPECT_FLOAT_EQ(r.metadata.max_content_boost[1], 0.0f);
  EXPECT_FLOAT_EQ(r.metadata.hdr_capacity_min, 0.0f);
  std::istringstream lines(r.out);
  std::vector<std::string> got;
  // Shortened because some of these lines hold more than a hundred characters. The messages for
  // known keys have at most 36, so 40 leaves them whole. The long gamma line has no entry in the
  // list, which shows that it was accepted.
  for (std::string line; std::getline(lines, line);) got.push_back(line.substr(0, 40));
  const std::vector<std::string> expected = {
      (" Ignoring line --" + longKey).substr(0, 40),
      (" Ignoring line --" + key127).substr(0, 40),
      (" Ignoring argument " + key127).substr(0, 40),
      " Ignoring argument useBaseColorSpace",
      " Ignoring argument useBaseColorSpace",
      " Ignoring argument useBaseColorSpace",
      " Ignoring argument gamma",
      " Ignoring argument maxContentBoost",
      " Ignoring argument hdrCapacityMin",
  };
  EXPECT_EQ(got, expected);
}

TEST(MetadataFile, EmptyFileReadsAndMissingFileDoesNot) {
  TempDir dir;
  const MetadataResult r = ReadMetadata(dir, "");
  EXPECT_TRUE(r.opened);
  EXPECT_EQ(r.out, "");
  // With no line to apply, the metadata keeps its zeros; an empty file counts as read, and it is
  // for the caller to judge the values.
  EXPECT_EQ(r.metadata.gamma[0], 0.0f);
  GainpairInput run;
  const std::string missing = dir.Path("missing.cfg");
  run.metadataPath = missing.c_str();
  EXPECT_FALSE(run.fillGainMapMetadataDescriptor());
}

// The writer works only from the metadata passed to it, so an empty run record is enough to call
// it.
std::string Written(const uhdr_gainmap_metadata& m) {
  GainpairInput run;
  std::ostringstream out;
  run.writeGainMapMetadataToFile(&m, out);
  return out.str();
}

// Metadata with equal channels, which the writer prints with one number per line. The values also
// exercise the stream's default of six significant digits: small and large ones switch to an
// exponent, and 123456789 comes out as 1.23457e+08.
uhdr_gainmap_metadata Uniform() {
  uhdr_gainmap_metadata m{};
  for (int i = 0; i < 3; ++i) {
    m.max_content_boost[i] = 4.92611f;
    m.min_content_boost[i] = 1;
    m.gamma[i] = 0.5f;
    m.offset_sdr[i] = 1e-07f;
    m.offset_hdr[i] = 1e+06f;
  }
  m.hdr_capacity_min = 1;
  m.hdr_capacity_max = 123456789.0f;
  m.use_base_cg = 1;
  return m;
}

TEST(MetadataFile, WritesInFixedOrderWithShortNumbers) {
  EXPECT_EQ(Written(Uniform()),
            "--maxContentBoost 4.92611\n--minContentBoost 1\n--gamma 0.5\n--offsetSdr 1e-07\n"
            "--offsetHdr 1e+06\n--hdrCapacityMin 1\n--hdrCapacityMax 1.23457e+08\n"
            "--useBaseColorSpace 1\n");
  // One channel that differs makes every triplet line carry three values.
  uhdr_gainmap_metadata m = Uniform();
  m.gamma[2] = 2;
  EXPECT_EQ(Written(m),
            "--maxContentBoost 4.92611 4.92611 4.92611\n--minContentBoost 1 1 1\n--gamma 0.5 0.5 2\n"
            "--offsetSdr 1e-07 1e-07 1e-07\n--offsetHdr 1e+06 1e+06 1e+06\n--hdrCapacityMin 1\n"
            "--hdrCapacityMax 1.23457e+08\n--useBaseColorSpace 1\n");
}

TEST(MetadataFile, WriteReadWriteGivesTheSameBytes) {
  TempDir dir;
  uhdr_gainmap_metadata m = Uniform();
  // Written as 3.14159, which reads back as a slightly different float that prints the same six
  // digits. That is why the test compares the written text and not the metadata values.
  m.max_content_boost[1] = 3.14159274f;
  m.offset_hdr[0] = 0.015625f;
  const std::string first = Written(m);
  const MetadataResult r = ReadMetadata(dir, first);
  // No message means that the reader accepts every line the writer produced here, in the
  // three-value form.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Written(r.metadata), first);
}

// ---- conversions and PSNR ---------------------------------------------------------------------

// Sets up a packed image of `w` x `h` with a malloc'ed plane owned by the run record.
void MakePacked(uhdr_raw_image* image, int format, int gamut, unsigned w, unsigned h, size_t bpp) {
  image->fmt = static_cast<uhdr_img_fmt_t>(format);
  image->cg = static_cast<uhdr_color_gamut_t>(gamut);
  // The same transfer for every image made here, so the HDR measurement warns about a difference
  // only where a test changes it.
  image->ct = UHDR_CT_HLG;
  image->range = UHDR_CR_FULL_RANGE;
  image->w = w;
  image->h = h;
  image->stride[0] = w;
  // Comes from the malloc family because the run record's destructor frees it. The zero fill makes
  // two images of one size identical until a test changes a sample.
  image->planes[0] = std::calloc(size_t{w} * h, bpp);
}

TEST(MetadataRules, TheDecodersRulesInWords) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The baseline keeps every rule, so the fault a case reports comes from the one field it
  // changes.
  const auto valid = [] {
    uhdr_gainmap_metadata m{};
    for (int i = 0; i < 3; ++i) {
      m.max_content_boost[i] = 4.0f;
      m.min_content_boost[i] = 1.0f;
      m.gamma[i] = 1.0f;
      m.offset_sdr[i] = m.offset_hdr[i] = 1e-7f;
    }
    m.hdr_capacity_min = 1.0f;
    m.hdr_capacity_max = 4.0f;
    return m;
  };
  struct Case {
    // A plain function pointer, which only a lambda without captures converts to; infinity and NaN
    // are therefore passed as arguments.
    void (*change)(uhdr_gainmap_metadata&, float, float);
    const char* fault;
  };
  // The order of the checks shows in the results: a NaN gamma is reported as not finite and not as
  // "not above 0", because the finite check runs over all fields first. The message quotes the
  // channel at fault, as in 4 against 100 for the third one.
  const Case cases[] = {
      {[](uhdr_gainmap_metadata&, float, float) {}, ""},
      // Equal boosts are a flat gain map, which the decoder takes.
      {[](uhdr_gainmap_metadata& m, float, float) { m.min_content_boost[1] = 4.0f; }, ""},
      {[](uhdr_gainmap_metadata& m, float, float) { m.min_content_boost[2] = 100.0f; },
       "content boost max 4 is below content boost min 100"},
      {[](uhdr_gainmap_metadata& m, float, float) { m.gamma[1] = 0.0f; }, "gamma 0 is not above 0"},
      {[](uhdr_gainmap_metadata& m, float, float) { m.gamma[0] = -2.0f; }, "gamma -2 is not above 0"},
      {[](uhdr_gainmap_metadata& m, float, float) { m.hdr_capacity_max = 1.0f; },
       "hdr capacity max 1 is not above hdr capacity min 1"},
      {[](uhdr_gainmap_metadata& m, float inf, float) { m.max_content_boost[0] = inf; },
       "content boost max inf is not finite"},
      {[](uhdr_gainmap_metadata& m, float, float nan) { m.offset_hdr[2] = nan; },
       "offset hdr nan is not finite"},
      {[](uhdr_gainmap_metadata& m, float, float nan) { m.gamma[0] = nan; }, "gamma nan is not finite"},
      {[](uhdr_gainmap_metadata& m, float inf, float) { m.hdr_capacity_min = -inf; },
       "hdr capacity min -inf is not finite"},
  };
  for (const Case& c : cases) {
    uhdr_gainmap_metadata m = valid();
    c.change(m, inf, nan);
    EXPECT_EQ(GainMapMetadataFault(m), c.fault);
  }
}

TEST(Psnr, IdenticalBuffersGiveHundredAndOneErrorGivesTheFormula) {
  GainpairInput run;
  run.outFormat = UHDR_IMG_FMT_32bppRGBA8888;
  MakePacked(&run.sdrRgba8888, 3, 0, 4, 2, 4);
  MakePacked(&run.decodedImage, 3, 0, 4, 2, 4);
  testing::internal::CaptureStdout();
  run.computeRGBSdrPSNR();
  // Identical buffers have a mean squared error of 0, for which the formula has no finite result;
  // 100 is printed instead.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "psnr rgb: \t100 \t 100 \t 100\n");
  // One green sample off by 10 over 8 pixels: MSE 12.5.
  static_cast<uint8_t*>(run.decodedImage.planes[0])[1] = 10;
  static_cast<uint8_t*>(run.decodedImage.planes[0])[3] = 77;  // alpha is not compared
  testing::internal::CaptureStdout();
  run.computeRGBSdrPSNR();
  testing::internal::GetCapturedStdout();
  EXPECT_DOUBLE_EQ(run.psnr[0], 100);
  // 10 * 10 / 8 = 12.5 is the error averaged over the pixels of one channel, and 65025 is 255
  // squared, which gives about 37.16 dB. Red beside it stays at 100, so the channels are measured
  // separately.
  EXPECT_NEAR(run.psnr[1], 10 * std::log10(65025 / 12.5), 1e-9);
  // The wrong output format is refused and the values kept.
  run.outFormat = UHDR_IMG_FMT_32bppRGBA1010102;
  testing::internal::CaptureStdout();
  run.computeRGBSdrPSNR();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "psnr not supported for output format 5\n");
  EXPECT_DOUBLE_EQ(run.psnr[0], 100);
}

TEST(Psnr, ADecodedImageOfAnotherSizeIsNeverRead) {
  GainpairInput run;
  run.outFormat = UHDR_IMG_FMT_32bppRGBA1010102;
  MakePacked(&run.hdrRgba1010102, 5, 1, 2, 2, 4);
  // The decoded image is the larger one here, so only an explicit comparison of the sizes can
  // refuse it; reading 2 x 2 pixels from it would stay in bounds and give a meaningless figure.
  MakePacked(&run.decodedImage, 5, 1, 64, 64, 4);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.computeRGBHdrPSNR();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "cannot compute psnr: the decoded image is 64 x 64, the input 2 x 2\n");
  // Missing buffers are named as such.
  GainpairInput empty;
  // The output format must be the HDR one, or the call would stop at the format check before
  // reaching the missing buffers.
  empty.outFormat = UHDR_IMG_FMT_32bppRGBA1010102;
  testing::internal::CaptureStderr();
  empty.computeRGBHdrPSNR();
  empty.computeYUVHdrPSNR();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "invalid src or dst pointer for psnr computation \n"
            "invalid src or dst pointer for psnr computation \n");
}

TEST(Psnr, HdrWarningsOnDifferingTransferAndGamut) {
  GainpairInput run;
  run.outFormat = UHDR_IMG_FMT_32bppRGBA1010102;
  MakePacked(&run.hdrRgba1010102, 5, 1, 2, 2, 4);
  // Gamut 2 against the input's 1 and, below, PQ against HLG: both differences are reported,
  // transfer first, and the measurement still runs. The samples are all zero on both sides, hence
  // 100.
  MakePacked(&run.decodedImage, 5, 2, 2, 2, 4);
  run.decodedImage.ct = UHDR_CT_PQ;
  testing::internal::CaptureStdout();
  run.computeRGBHdrPSNR();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "input color transfer and output color transfer are not identical, rgb psnr results "
            "may be unreliable\n"
            "input color gamut and output color gamut are not identical, rgb psnr results may be "
            "unreliable\n"
            "psnr rgb: \t100 \t 100 \t 100\n");
}

TEST(Conversions, Yuv420ToRgbUsesTheGamutsMatrixWithP3AsBt601) {
  struct Case {
    int gamut;
    uint8_t y, u, v;
    uint32_t r, g, b;
  } cases[] = {
      {0, 255, 128, 128, 255, 255, 255},
      {1, 128, 128, 200, 229, 77, 128},  // 128 + 1.402 * 72 + 0.5 = 229.4
      {0, 128, 128, 200, 241, 94, 128},  // BT.709: 128 + 1.5748 * 72 + 0.5 = 241.9
      {2, 0, 0, 255, 187, 0, 0},
  };
  // The second and third cases feed the same samples through two matrices: red is 229 with 1.402
  // and 241 with 1.5748. The last case checks clamping: red is 1.4746 * 127 + 0.5 = 187.8, cut to
  // 187, while green and blue fall below zero and become 0.
  for (const Case& c : cases) {
    GainpairInput run;
    run.sdrGamut = c.gamut;
    uhdr_raw_image& in = run.sdrYuv420;
    in.w = in.h = 2;
    in.stride[0] = 2;
    in.stride[1] = in.stride[2] = 1;
    in.planes[0] = std::malloc(4);
    std::memset(in.planes[0], c.y, 4);
    in.planes[1] = std::malloc(1);
    *static_cast<uint8_t*>(in.planes[1]) = c.u;
    in.planes[2] = std::malloc(1);
    *static_cast<uint8_t*>(in.planes[2]) = c.v;
    ASSERT_TRUE(run.convertYuv420ToRGBImage());
    // The conversion supplies the output plane itself. Index 3 is the bottom right pixel, which
    // takes its chroma from the single sample shared by all four.
    const uint32_t word = static_cast<uint32_t*>(run.sdrRgba8888.planes[0])[3];
    EXPECT_EQ(word & 0xFF, c.r) << c.gamut;
    EXPECT_EQ((word >> 8) & 0xFF, c.g) << c.gamut;
    EXPECT_EQ((word >> 16) & 0xFF, c.b) << c.gamut;
    EXPECT_EQ(word >> 24, 0xFFu);
  }
}

// A 2x2 P010 image of one luma and one chroma pair, in the given range.
void MakeP010(GainpairInput* run, uint16_t luma, uint16_t cb, uint16_t cr, bool fullRange) {
  uhdr_raw_image& in = run->hdrP010;
  in.fmt = UHDR_IMG_FMT_24bppYCbCrP010;
  in.cg = UHDR_CG_BT_2100;
  in.ct = UHDR_CT_HLG;
  in.range = fullRange ? UHDR_CR_FULL_RANGE : UHDR_CR_LIMITED_RANGE;
  in.w = in.h = 2;
  in.stride[0] = in.stride[1] = 2;
  auto* y = static_cast<uint16_t*>(std::malloc(8));
  // P010 keeps its 10 bits at the top of each 16-bit sample, so code 940 is stored as 940 * 64 =
  // 60160.
  for (int i = 0; i < 4; ++i) y[i] = static_cast<uint16_t>(luma << 6);
  auto* uv = static_cast<uint16_t*>(std::malloc(4));
  uv[0] = static_cast<uint16_t>(cb << 6);
  uv[1] = static_cast<uint16_t>(cr << 6);
  in.planes[0] = y;
  in.planes[1] = uv;
  // Set in the record as well as in the image, so that the two agree whichever one a conversion
  // reads.
  run->hdrGamut = UHDR_CG_BT_2100;
}

TEST(Conversions, P010ToRgbInBothRanges) {
  struct Case {
    bool full;
    uint16_t y, cb, cr;
    uint32_t r, g, b;
  } cases[] = {
      {true, 512, 512, 512, 513, 512, 513},  // full-range chroma 512 is 0.0005 above neutral
      {false, 940, 512, 512, 1023, 1023, 1023},
      {false, 10, 512, 512, 0, 0, 0},      // below 64 is black
      {false, 1023, 512, 512, 1023, 1023, 1023},  // above 940 is white
  };
  // First case: chroma 512/1023 - 0.5 is 0.000489, or 0.5 of a code. Red is 512 + 1.4746 * 0.5 +
  // 0.5 = 513.2 and green 512 - 0.7359 * 0.5 + 0.5 = 512.1, which are cut to 513 and 512. In
  // limited range, luma 940 maps to (940 - 64) / 876 = 1, which is code 1023.
  for (const Case& c : cases) {
    GainpairInput run;
    MakeP010(&run, c.y, c.cb, c.cr, c.full);
    ASSERT_TRUE(run.convertP010ToRGBImage());
    const uint32_t word = static_cast<uint32_t*>(run.hdrRgba1010102.planes[0])[0];
    EXPECT_EQ(word & 0x3FF, c.r) << c.y;
    EXPECT_EQ((word >> 10) & 0x3FF, c.g) << c.y;
    EXPECT_EQ((word >> 20) & 0x3FF, c.b) << c.y;
    EXPECT_EQ(word >> 30, 3u);
    // The RGB result is full range whichever range the input had.
    EXPECT_EQ(EnumValue(run.hdrRgba1010102.range), UHDR_CR_FULL_RANGE);
  }
}

TEST(Conversions, LimitedRangeLumaIsMeasuredClampedAndRoundTripsToHundred) {
  // Limited-range luma 0 and 1023 are measured as 64 and 940: a decoded black and white that
  // convert to exactly those codes give 100.
  for (const auto& [luma, decoded] : {std::pair<uint16_t, uint32_t>{0, 0}, {1023, 0x3FF}}) {
    GainpairInput run;
    run.outFormat = UHDR_IMG_FMT_32bppRGBA1010102;
    MakeP010(&run, luma, 512, 512, false);
    MakePacked(&run.decodedImage, 5, 2, 2, 2, 4);
    for (int i = 0; i < 4; ++i) {
      // Puts the same 10-bit code in red, green and blue, giving a pure black or white; the two
      // alpha bits stay 0.
      static_cast<uint32_t*>(run.decodedImage.planes[0])[i] = decoded | decoded << 10 | decoded << 20;
    }
    ASSERT_TRUE(run.convertRgba1010102ToYUV444Image());
    // The decoded image is converted to the limited range of the P010 input, where black is 64 and
    // white 940. The raw luma codes 0 and 1023 lie outside that range, and without the clamp they
    // would count as errors of 64 and 83.
    EXPECT_EQ(static_cast<uint16_t*>(run.yuv444Image.planes[0])[0], luma == 0 ? 64 : 940);
    EXPECT_EQ(EnumValue(run.yuv444Image.fmt), kFormatYuv444TenBit);
    testing::internal::CaptureStdout();
    run.computeYUVHdrPSNR();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "psnr yuv: \t100 \t 100 \t 100\n");
  }
}

TEST(Conversions, SdrYuvMeasurementAveragesChromaOverTwoByTwo) {
  GainpairInput run;
  run.outFormat = UHDR_IMG_FMT_32bppRGBA8888;
  uhdr_raw_image& in = run.sdrYuv420;
  in.w = in.h = 2;
  in.stride[0] = 2;
  in.stride[1] = in.stride[2] = 1;
  in.planes[0] = std::calloc(4, 1);
  in.planes[1] = std::calloc(1, 1);
  in.planes[2] = std::calloc(1, 1);
  *static_cast<uint8_t*>(in.planes[1]) = 3;  // (1 + 2 + 3 + 5 + 2) >> 2 = 3: no error
  *static_cast<uint8_t*>(in.planes[2]) = 0;
  MakePacked(&run.decodedImage, 3, 0, 2, 2, 4);
  // Filled by hand instead of through convertRgba8888ToYUV444Image, so that the four chroma values
  // are known exactly.
  uhdr_raw_image& out = run.yuv444Image;
  out.w = out.h = 2;
  out.stride[0] = out.stride[1] = out.stride[2] = 2;
  // The v average is (2 + 2 + 2 + 2 + 2) >> 2 = 2, where the last 2 rounds, against an input
  // sample of 0. The squared error is 4 over a single chroma sample, which gives the 65025 / 4
  // below, about 42.11 dB.
  const uint8_t u[4] = {1, 2, 3, 5}, v[4] = {2, 2, 2, 2};
  out.planes[0] = std::calloc(4, 1);
  out.planes[1] = std::malloc(4);
  std::memcpy(out.planes[1], u, 4);
  out.planes[2] = std::malloc(4);
  std::memcpy(out.planes[2], v, 4);
  testing::internal::CaptureStdout();
  run.computeYUVSdrPSNR();
  testing::internal::GetCapturedStdout();
  EXPECT_DOUBLE_EQ(run.psnr[0], 100);
  EXPECT_DOUBLE_EQ(run.psnr[1], 100);
  EXPECT_NEAR(run.psnr[2], 10 * std::log10(65025 / 4.0), 1e-9);  // one chroma sample off by 2
}

}  // namespace
