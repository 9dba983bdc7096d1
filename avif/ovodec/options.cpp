/*
 * Turns the command line into an ovodecOptions record in one pass from left to right. Each
 * argument is a file name, the "--" marker or an option, and options with a value pull it from the
 * next argument through takeValue, which moves the loop index on. Fields not mentioned keep the
 * defaults the caller's record came with, and a repeated value option overwrites the earlier one.
 * Parsing stops at the first error or at a help or version request; whether the needed file names
 * are present is left to ovodecRun.
 */
#include "avif/ovodec/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "avif/io/cpu_count.h"
#include "avif/io/dump.h"
#include "avif/ovodec/help.h"

namespace {

bool Is(const char* arg, const char* name) { return std::strcmp(arg, name) == 0; }
bool IsEither(const char* arg, const char* shortName, const char* longName) {
  return Is(arg, shortName) || Is(arg, longName);
}

// A whole decimal number without sign; false for anything else, or one beyond `max`.
bool ParseDecimal(const char* text, unsigned long long max, unsigned long long* value) {
  // strtoull itself would skip leading blanks and accept a sign, turning "-1" into a huge value,
  // so the first character must be a digit. This also refuses empty text.
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  // Catches, in turn, a number too big for the type, trailing text as in "16x", and a number above
  // the caller's limit. The output is left untouched on failure.
  if (errno == ERANGE || *end != '\0' || parsed > max) return false;
  *value = parsed;
  return true;
}

// Expects low <= high; both bounds are themselves allowed results.
int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// Like atoi (text that is no number reads as 0), but a number beyond the range of int saturates
// instead of wrapping: 4294967295 would otherwise read as -1, which for --index means all frames.
int ParseInt(const char* text) {
  // Trailing text is ignored, so "12abc" reads as 12.
  const long long value = std::strtoll(text, nullptr, 10);  // saturates at the long long limits
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// Names must match exactly, including case. On false the previous mode is kept, and the caller
// reports the error.
bool ParseUpsampling(const char* text, avifChromaUpsampling* upsampling) {
  static const struct {
    const char* name;
    avifChromaUpsampling mode;
  } kModes[] = {
      {"automatic", AVIF_CHROMA_UPSAMPLING_AUTOMATIC}, {"fastest", AVIF_CHROMA_UPSAMPLING_FASTEST},
      {"best", AVIF_CHROMA_UPSAMPLING_BEST_QUALITY},   {"nearest", AVIF_CHROMA_UPSAMPLING_NEAREST},
      {"bilinear", AVIF_CHROMA_UPSAMPLING_BILINEAR},
  };
  for (const auto& mode : kModes) {
    if (Is(text, mode.name)) {
      *upsampling = mode.mode;
      return true;
    }
  }
  return false;
}

ovodecParseOutcome RejectWithHelp() {
  syntax();
  return ovodecParseOutcome::kExitFail;
}

}  // namespace

// The record keeps pointers into argv for the file names, not copies, so argv must outlive it.
ovodecParseOutcome ovodecParseOptions(int argc, char** argv, ovodecOptions* options) {
  if (argc < 2) return RejectWithHelp();

  bool optionsEnded = false;
  for (int argIndex = 1; argIndex < argc; ++argIndex) {
    const char* arg = argv[argIndex];

    // File names may stand between options; the first is the input, the second the output. A lone
    // "-" is not a file name here and ends up as an unrecognized option, unless "--" came before
    // it.
    if (optionsEnded || arg[0] != '-') {
      if (options->inputFilename == nullptr) {
        options->inputFilename = arg;
      } else if (options->outputFilename == nullptr) {
        options->outputFilename = arg;
      } else {
        fprintf(stderr, "Too many positional arguments: %s\n\n", arg);
        return RejectWithHelp();
      }
      continue;
    }
    if (Is(arg, "--")) {
      optionsEnded = true;
      continue;
    }

    // The value of an option that takes one; a missing value, or one that looks like the next
    // option, rejects the command line.
    const char* value = nullptr;
    // Call it before reading value. On success it steps argIndex past the value, so the loop does
    // not see it again, while arg still names the option. Because a leading '-' is refused,
    // "--index -1" fails here and never reaches ParseInt.
    auto takeValue = [&]() {
      if (argIndex + 1 >= argc || argv[argIndex + 1][0] == '-') {
        fprintf(stderr, "%s requires an argument.", arg);
        return false;
      }
      value = argv[++argIndex];
      return true;
    };

    // Help and version end parsing at once: arguments after them are not examined, though an error
    // before them has already won.
    if (IsEither(arg, "-h", "--help")) {
      syntax();
      return ovodecParseOutcome::kExitOK;
    } else if (IsEither(arg, "-V", "--version")) {
      avifPrintVersions();
      return ovodecParseOutcome::kExitOK;
    } else if (IsEither(arg, "-j", "--jobs")) {
      if (!takeValue()) return ovodecParseOutcome::kExitFail;
      if (Is(value, "all")) {
        options->jobs = avifQueryCPUCount();
      } else {
        options->jobs = avifClampJobs(ParseInt(value));
      }
    } else if (IsEither(arg, "-c", "--codec")) {
      if (!takeValue()) return ovodecParseOutcome::kExitFail;
      options->codecChoice = avifCodecChoiceFromName(value);
      // The automatic choice doubles as the "no such codec" answer, so it cannot be asked for by
      // name; leaving the option out selects it.
      if (options->codecChoice == AVIF_CODEC_CHOICE_AUTO) {
        fprintf(stderr, "ERROR: Unrecognized codec: %s\n", value);
        return ovodecParseOutcome::kExitFail;
      }
      if (avifCodecName(options->codecChoice, AVIF_CODEC_FLAG_CAN_DECODE) == nullptr) {
        fprintf(stderr, "ERROR: Codec cannot decode: %s\n", value);
        return ovodecParseOutcome::kExitFail;
      }
    } else if (IsEither(arg, "-d", "--depth")) {
      if (!takeValue()) return ovodecParseOutcome::kExitFail;
      unsigned long long depth = 0;
      // The limit of 16 only bounds the number; 12 passes it and is then refused by the second
      // test. Automatic depth, 0, is available only by omitting the option.
      if (!ParseDecimal(value, 16, &depth) || (depth != 8 && depth != 16)) {
        fprintf(stderr, "ERROR: invalid depth: %s\n", value);
        return ovodecParseOutcome::kExitFail;
      }
      options->depth = static_cast<uint32_t>(depth);
    } else if (Is(arg, "--sato")) {
      options->sampleTransforms = true;
    } else if (IsEither(arg, "-q", "--quality")) {
      if (!takeValue()) return ovodecParseOutcome::kExitFail;
      // Out-of-range values are pulled in, not rejected: "150" becomes 100, and text that is no
      // number becomes 0.
      options->jpegQuality = Clamp(ParseInt(value), 0, 100);
    } else if (Is(arg, "--png-compress")) {
      if (!takeValue()) return ovodecParseOutcome::kExitFail;
      // The clamp starts at 0, so the default of -1, which leaves the level to libpng, cannot be
      // given here.
      options->pngCompressLevel = Clamp(ParseInt(value), 0, 9);
    } else if (IsEither(arg, "-u", "--upsampling")) {
      if (!takeValue()) return ovodecParseOutcome::kExitFail;
      if (!ParseUpsampling(value, &options->upsampling)) {
        fprintf(stderr, "ERROR: invalid upsampling: %s\n", value);
        return ovodecParseOutcome::kExitFail;
      }
    } else if (IsEither(arg, "-r", "--raw-color")) {
      options->rawColor = true;
    } else if (Is(arg, "--progressive")) {
      options->allowProgressive = true;
    } else if (Is(arg, "--index")) {
      if (!takeValue()) return ovodecParseOutcome::kExitFail;
      options->frameIndex = Is(value, "all") ? -1 : ParseInt(value);
      // Recorded separately because index 0 is also the default: ovodecRun treats a named first
      // frame differently from an unnamed one.
      options->frameIndexGiven = true;
    } else if (Is(arg, "--no-strict")) {
      options->strictFlags = AVIF_STRICT_DISABLED;
    } else if (IsEither(arg, "-i", "--info")) {
      options->infoOnly = true;
    } else if (Is(arg, "--icc")) {
      if (!takeValue()) return ovodecParseOutcome::kExitFail;
      options->iccFilename = value;
      // Marks the embedded profile for removal as well, so the supplied one takes its place.
      options->ignoreICC = true;
    } else if (Is(arg, "--ignore-icc")) {
      options->ignoreICC = true;
    } else if (Is(arg, "--size-limit")) {
      if (!takeValue()) return ovodecParseOutcome::kExitFail;
      unsigned long long limit = 0;
      // The built-in default is also the ceiling, so this option can only tighten the limit.
      // Unlike the dimension limit below, 0 is refused.
      if (!ParseDecimal(value, AVIF_DEFAULT_IMAGE_SIZE_LIMIT, &limit) || limit == 0) {
        fprintf(stderr, "ERROR: invalid image size limit: %s\n", value);
        return ovodecParseOutcome::kExitFail;
      }
      options->imageSizeLimit = static_cast<uint32_t>(limit);
    } else if (Is(arg, "--dimension-limit")) {
      if (!takeValue()) return ovodecParseOutcome::kExitFail;
      // Taken as given: text that is no number reads as 0, which means no limit; a number
      // beyond 32 bits is as good as none.
      const unsigned long long limit = std::strtoull(value, nullptr, 10);
      // A bare cast would keep just the low 32 bits: 4294967297 would turn into a limit of 1.
      options->imageDimensionLimit =
          limit > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                       : static_cast<uint32_t>(limit);
    } else {
      fprintf(stderr, "ERROR: unrecognized option %s\n\n", arg);
      return RejectWithHelp();
    }
  }
  return ovodecParseOutcome::kRun;
}
