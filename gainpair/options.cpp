// gainpair's own option reader and its usage text. Every option is a word of its own: a dash and
// one letter (the rest of the word is ignored), its value always the next word.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "gainpair/gainpair_input.h"

// Turns the argument list into the run record, one option at a time, and prints the help text.
// ReadCommandLine calls getopt_s in a loop: the reader returns a letter and leaves its value in
// optarg_s, and the switch converts that value and stores it. The position is kept in the global
// optind_s, which starts at 1 to step over the program name and is not set back here, so a second
// pass would go on from where the first one ended. A refused word ends the loop with the usage
// text and false, and what was stored before it stays in the record. Ranges are not checked here.
int optind_s = 1;
const char* optarg_s = nullptr;
int optopt_s = 0;

// Works on one option per call and moves optind_s past what it used. With the words "-w", "1920",
// "-P" the first call returns 'w' with optarg_s at "1920" and optind_s at 3, the second returns
// 'P' with a null optarg_s, and the third returns -1.
int getopt_s(int argc, char* const argv[], const char* optstring) {
  if (optind_s >= argc) return -1;
  const char* word = argv[optind_s];
  // The order of the tests matters: an empty word fails the first one, so word[1] is not read past
  // its terminator. A lone "-" is refused as well, because strchr would find the terminator of the
  // option list for a zero letter. optind_s stays on the refused word, so the caller has to stop
  // at '?' or it would get the same word again.
  if (word[0] != '-' || word[1] == '\0') {
    std::cerr << "invalid option " << word << std::endl;
    return '?';
  }
  // Going through unsigned char keeps a byte above 127 positive, so it cannot be mistaken for the
  // -1 that marks the end.
  optopt_s = static_cast<unsigned char>(word[1]);
  const char* entry = std::strchr(optstring, optopt_s);
  if (entry == nullptr) {
    std::cerr << "unsupported option " << word << std::endl;
    return '?';
  }
  // The option word is consumed before its value is looked for, so from here optind_s points at
  // the value, if there is one.
  ++optind_s;
  // For the last letter of the list, entry[1] is the string's terminator, which counts as "takes
  // no value".
  if (entry[1] != ':') {
    // Clearing the value keeps that of the previous option from being taken for this one's.
    optarg_s = nullptr;
    return optopt_s;
  }
  // Reached with a letter that needs a value as the last word, such as a closing "-w".
  if (optind_s >= argc) {
    std::cerr << "option " << word << " requires an argument" << std::endl;
    optarg_s = nullptr;
    return '?';
  }
  // The next word is taken whatever it looks like, so negative numbers work as values, and in "-w
  // -h 1080" the word "-h" becomes the width's text. The pointer goes into argv and nothing is
  // copied.
  optarg_s = argv[optind_s++];
  return optopt_s;
}

// Writes to stderr, so the help text does not mix with results on standard output. The caller
// chooses the exit code.
void usage(const char* program) {
  // One entry is one printed line, and an empty string gives a blank one. Adjacent literals
  // without a comma between them join into a single line, so a comma lost at the end of an entry
  // would merge two lines.
  static const char* const kLines[] = {
      "    -m    mode of operation. [0:encode, 1:decode] ",
      "",
      "## encoder options : ",
      "    -p    raw hdr intent input resource (10-bit), required for encoding scenarios 0, 1, 2, 3. ",
      "    -y    raw sdr intent input resource (8-bit), required for encoding scenarios 1, 2. ",
      "    -a    raw hdr intent color format, optional. [0:p010, 4: rgbahalffloat, 5:rgba1010102 "
      "(default)] ",
      "    -b    raw sdr intent color format, optional. [1:yuv420, 3:rgba8888 (default)] ",
      "    -i    compressed sdr intent input resource (jpeg), required for encoding scenarios 2, 3, "
      "4. ",
      "    -g    compressed gainmap input resource (jpeg), required for encoding scenario 4. ",
      "    -w    input file width, required for encoding scenarios 0, 1, 2, 3. ",
      "    -h    input file height, required for encoding scenarios 0, 1, 2, 3. ",
      "    -C    hdr intent color gamut, optional. [0:bt709, 1:p3 (default), 2:bt2100] ",
      "    -c    sdr intent color gamut, optional. [0:bt709 (default), 1:p3, 2:bt2100] ",
      "    -t    hdr intent color transfer, optional. [0:linear, 1:hlg (default), 2:pq] ",
      "          It should be noted that not all combinations of input color format and input color "
      "transfer are supported. ",
      "          srgb color transfer shall be paired with rgba8888 or yuv420 only. ",
      "          hlg, pq shall be paired with rgba1010102 or p010. ",
      "          linear shall be paired with rgbahalffloat. ",
      "    -q    quality factor to be used while encoding sdr intent, optional. [0-100], 95 : default.",
      "    -e    compute psnr, optional. [0:no (default), 1:yes] ",
      "    -R    color range of hdr intent, optional. [0:narrow-range (default), 1:full-range]. ",
      "    -s    gainmap image downsample factor, optional. [integer values in range [1 - 128] (1 : "
      "default)]. ",
      "    -Q    quality factor to be used while encoding gain map image, optional. [0-100], 95 : "
      "default. ",
      "    -G    gamma correction to be applied on the gainmap image, optional. [any positive real "
      "number (1.0 : default)].",
      "    -M    select multi channel gain map, optional. [0:disable, 1:enable (default)]. ",
      "    -D    select encoding preset, optional. [0:real time, 1:best quality (default)]. ",
      "    -k    min content boost recommendation, must be in linear scale, optional. [any positive "
      "real number] ",
      "    -K    max content boost recommendation, must be in linear scale, optional.[any positive "
      "real number] ",
      "    -L    set target display peak brightness in nits, optional. ",
      "          For HLG content, this defaults to 1000 nits. ",
      "          For PQ content, this defaults to 10000 nits. ",
      "          any real number in range [203, 10000]. ",
      "    -x    binary input resource containing exif data to insert, optional. ",
      "",
      "## decoder options : ",
      "    -j    ultra hdr compressed input resource, required. ",
      "    -P    Probe mode. Probes input uhdr resource for gainmap metadata. ",
      "          For valid uhdr images, gainmap metadata is displayed. no options required. ",
      "          For invalid uhdr images, error is indicated. no options required. ",
      "          No options required. ",
      "    -o    output transfer function, optional. [0:linear, 1:hlg (default), 2:pq, 3:srgb] ",
      "    -O    output color format, optional. [3:rgba8888, 4:rgbahalffloat, 5:rgba1010102 "
      "(default)] ",
      "          It should be noted that not all combinations of output color format and output ",
      "          transfer function are supported. ",
      "          srgb output color transfer shall be paired with rgba8888 only. ",
      "          hlg, pq shall be paired with rgba1010102. ",
      "          linear shall be paired with rgbahalffloat. ",
      "    -u    enable gles acceleration, optional. [0:disable (default), 1:enable]. ",
      "",
      "## common options : ",
      "    -z    output filename, optional. ",
      "          in encoding mode, default output filename 'out.jpeg'. ",
      "          (target container format is auto-detected from file extension: ",
      "           .jpg / .jpeg -> JPEG, .heic / .heif -> HEIC, .avif -> AVIF) ",
      "          in decoding mode, default output filename 'outrgb.raw'. ",
      "    -f    gainmap metadata config file. ",
      "          in encoding mode, resource from which gainmap metadata is read, required for "
      "encoding scenario 4. ",
      "          in decoding mode, resource to which gainmap metadata is written, optional. ",
      "",
      "## examples of usage :",
      "",
      "## encode scenario 0 :",
      "    gainpair -m 0 -p vemlor_1920x1080_p010.yuv -w 1920 -h 1080 -q 97 -a 0",
      "    gainpair -m 0 -p vemlor_1920x1080_rgba1010102.raw -w 1920 -h 1080 -q 97 -a 5",
      "    gainpair -m 0 -p vemlor_1920x1080_p010.yuv -w 1920 -h 1080 -q 97 -C 1 -t 2 -a 0",
      "    gainpair -m 0 -p vemlor_1920x1080_rgba1010102.raw -w 1920 -h 1080 -q 97 -C 1 -t 2 -a 5",
      "",
      "## encode scenario 1 :",
      "    gainpair -m 0 -p vemlor_1920x1080_p010.yuv -y vemlor_1920x1080_420.yuv -w 1920 -h 1080 "
      "-q 97 -a 0 -b 1",
      "    gainpair -m 0 -p vemlor_1920x1080_rgba1010102.raw -y vemlor_1920x1080_rgba8888.raw -w "
      "1920 -h 1080 -q 97 -a 5 -b 3",
      "    gainpair -m 0 -p vemlor_1920x1080_p010.yuv -y vemlor_1920x1080_420.yuv -w 1920 -h 1080 "
      "-q 97 -C 2 -c 1 -t 1 -a 0 -b 1",
      "    gainpair -m 0 -p vemlor_1920x1080_rgba1010102.raw -y vemlor_1920x1080_rgba8888.raw -w "
      "1920 -h 1080 -q 97 -C 2 -c 1 -t 1 -a 5 -b 3",
      "    gainpair -m 0 -p vemlor_1920x1080_p010.yuv -y vemlor_1920x1080_420.yuv -w 1920 -h 1080 "
      "-q 97 -C 2 -c 1 -t 1 -e 1 -a 0 -b 1",
      "",
      "## encode scenario 2 :",
      "    gainpair -m 0 -p vemlor_1920x1080_p010.yuv -y vemlor_1920x1080_420.yuv -i "
      "vemlor_1920x1080_420_8bit.jpg -w 1920 -h 1080 -t 1 -o 3 -O 3 -e 1 -a 0 -b 1",
      "    gainpair -m 0 -p vemlor_1920x1080_rgba1010102.raw -y vemlor_1920x1080_420.yuv -i "
      "vemlor_1920x1080_420_8bit.jpg -w 1920 -h 1080 -t 1 -o 3 -O 3 -e 1 -a 5 -b 1",
      "",
      "## encode scenario 3 :",
      "    gainpair -m 0 -p vemlor_1920x1080_p010.yuv -i vemlor_1920x1080_420_8bit.jpg -w 1920 -h "
      "1080 -t 1 -o 1 -O 5 -e 1 -a 0",
      "    gainpair -m 0 -p vemlor_1920x1080_rgba1010102.raw -i vemlor_1920x1080_420_8bit.jpg -w "
      "1920 -h 1080 -t 1 -o 1 -O 5 -e 1 -a 5",
      "",
      "## encode scenario 4 :",
      "    gainpair -m 0 -i vemlor_1920x1080_420_8bit.jpg -g vemlor_1920x1080_420_8bit.jpg -f "
      "metadata.cfg",
      "",
      "## encode at high quality :",
      "    gainpair -m 0 -p hdr_intent.raw -y sdr_intent.raw -w 640 -h 480 -c <select> -C <select> "
      "-t <select> -s 1 -M 1 -Q 98 -q 98 -D 1",
      "",
      "## decode api :",
      "    gainpair -m 1 -j vemlor_1920x1080_hdr.jpg ",
      "    gainpair -m 1 -j vemlor_1920x1080_hdr.jpg -o 3 -O 3",
      "    gainpair -m 1 -j vemlor_1920x1080_hdr.jpg -o 1 -O 5",
      "",
  };
  fprintf(stderr, "\n");
  // The version is a macro of the library's header, so it names the version this program was built
  // with.
  fprintf(stderr, "## gainpair, the Ultra HDR JPEG encoder and decoder. lib version: v%s \n",
          UHDR_LIB_VERSION_STR);
  fprintf(stderr, "Usage : %s \n", program);
  // The text goes through "%s" and is not used as a format itself, so a percent sign added to a
  // line would print as it stands.
  for (const char* line : kLines) fprintf(stderr, "%s\n", line);
  fflush(stderr);
}

namespace {

// atof's double narrowed to float. A value that rounds beyond float's range becomes an infinity of
// the same sign (the library then refuses it) rather than an undefined conversion; one that rounds
// to the largest finite float (3.4028235e38 among them) stays that float, so it still means "not
// given" for -K.
float ToFloat(const char* text) {
  // FLT_MAX plus half a unit in its last place: from here on, rounding to float gives infinity.
  constexpr double kFloatOverflow = 0x1.ffffffp127;
  // Text that does not start with a number reads as 0.
  const double value = std::atof(text);
  // The isfinite test leaves a NaN or an infinity from atof to the plain cast, which is defined
  // for both. A finite "1e39" is beyond the limit and becomes +infinity, "-1e39" becomes
  // -infinity.
  if (std::isfinite(value) && std::fabs(value) >= kFloatOverflow) {
    return std::copysign(INFINITY, value);
  }
  return static_cast<float>(value);
}

}  // namespace

// Starts from the defaults already in the record, and from the caller's values for the mode and
// the PSNR request, which change only when -m or -e is given. When an option is repeated the last
// one wins. The paths are pointers into argv, so argv must outlive the record.
bool ReadCommandLine(int argc, char* argv[], GainpairInput* run, int* mode, int* computePsnr) {
  int letter;
  while ((letter = getopt_s(argc, argv, kGainpairOptions)) != -1) {
    switch (letter) {
      case 'p': run->hdrRawPath = optarg_s; break;
      case 'y': run->sdrRawPath = optarg_s; break;
      case 'i': run->sdrJpegPath = optarg_s; break;
      case 'g': run->gainMapJpegPath = optarg_s; break;
      case 'f': run->metadataPath = optarg_s; break;
      case 'x': run->exifPath = optarg_s; break;
      case 'j': run->ultraHdrPath = optarg_s; break;
      case 'z': run->outputPath = optarg_s; break;
      // atoi gives 0 for text without a leading number, so "-w abc" has the same effect as "-w 0".
      case 'w': run->width = std::atoi(optarg_s); break;
      case 'h': run->height = std::atoi(optarg_s); break;
      case 'a': run->hdrFormat = std::atoi(optarg_s); break;
      case 'b': run->sdrFormat = std::atoi(optarg_s); break;
      case 'C': run->hdrGamut = std::atoi(optarg_s); break;
      case 'c': run->sdrGamut = std::atoi(optarg_s); break;
      case 't': run->hdrTransfer = std::atoi(optarg_s); break;
      case 'q': run->baseQuality = std::atoi(optarg_s); break;
      case 'o': run->outTransfer = std::atoi(optarg_s); break;
      case 'O': run->outFormat = std::atoi(optarg_s); break;
      // Stored as read; main refuses values other than 0 and 1.
      case 'm': *mode = std::atoi(optarg_s); break;
      case 'e': *computePsnr = std::atoi(optarg_s); break;
      // The on/off options compare with 1, so another number means off: "-R 2" selects narrow
      // range.
      case 'R': run->hdrFullRange = std::atoi(optarg_s) == 1; break;
      case 's': run->gainMapScale = std::atoi(optarg_s); break;
      // This flag is on by default, so the option is mainly of use to turn it off, which a value
      // other than 1 does.
      case 'M': run->multiChannel = std::atoi(optarg_s) == 1; break;
      case 'Q': run->gainMapQuality = std::atoi(optarg_s); break;
      case 'G': run->gainMapGamma = ToFloat(optarg_s); break;
      case 'u': run->useGpu = std::atoi(optarg_s) == 1; break;
      case 'D': run->preset = std::atoi(optarg_s); break;
      // The record's defaults for -k and -K, FLT_MIN and FLT_MAX, stand for "not given", so typing
      // exactly those numbers is the same as leaving the option out.
      case 'k': run->minBoost = ToFloat(optarg_s); break;
      case 'K': run->maxBoost = ToFloat(optarg_s); break;
      case 'L': run->targetPeakNits = ToFloat(optarg_s); break;
      // The one letter without a ':' in the list, so optarg_s is null here and must not be read.
      case 'P': run->probeOnly = true; break;
      default:  // '?' (the reason was printed) or ':', which the reader lets through as a letter
        usage(argv[0]);
        return false;
    }
  }
  return true;
}
