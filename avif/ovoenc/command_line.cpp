/*
 * Turns argv into run-wide settings and an ordered list of inputs in one pass from left to right.
 * Run sends arguments that start with '-' to ParseOption and makes inputs of the others;
 * ParseOption handles the run-wide options and hands what is left to ParseUpdatableOption.
 * Per-input options gather in a pending record that the next input takes over, so their position
 * on the command line matters. An option's value is taken through TakeValue, which moves the
 * shared index onto it. An outcome other than kContinue ends the pass at once, with what was
 * stored so far still in the caller's records.
 */
#include "avif/ovoenc/command_line.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "avif/io/cpu_count.h"
#include "avif/io/dump.h"
#include "avif/io/read_image.h"
#include "avif/ovoenc/film_grain_table.h"
#include "avif/ovoenc/help.h"
#include "avif/ovoenc/value_parsing.h"

namespace {

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

// Meant for a single Run: index_ only moves forward and is not rewound. Results go straight into
// the caller's records through references, so those records must outlive the parser.
class Parser {
 public:
  Parser(int argc, char** argv, avifSettings* settings, std::vector<avifInputFile>* inputs,
         avifInputFileSettings* pending)
      : argc_(argc), argv_(argv), s_(*settings), inputs_(*inputs), pending_(*pending) {}

  avifRunOutcome Run();

 private:
  // One option at argv_[index_]; kContinue when it was handled.
  avifRunOutcome ParseOption();
  // The outcome counts only when *handled comes back true; an option it does not know also returns
  // kContinue.
  avifRunOutcome ParseUpdatableOption(bool* handled);
  void AddInput(const char* filename, avifInputFileSettings settings);
  avifRunOutcome AddStdinInput();

  // The option's value (the next argument); false, after a message, when there is none or it
  // begins with '-'.
  bool TakeValue(const char** value);
  // The exact option names for options without a suffix.
  bool Is(const char* name) const { return strcmp(arg_, name) == 0; }
  bool Is(const char* a, const char* b) const { return Is(a) || Is(b); }
  // The option name before any ':' suffix, for options that accept one.
  bool NameIs(const char* name) const { return name_ == name; }
  bool NameIs(const char* a, const char* b) const { return NameIs(a) || NameIs(b); }

  bool ReadPayload(const char* path, avifOwnedRWData* payload, const char* what);

  int argc_;
  // File names and the output name are kept as pointers into these strings, not copied, so argv
  // must stay unchanged for as long as the settings and inputs are used.
  char** argv_;
  avifSettings& s_;
  std::vector<avifInputFile>& inputs_;
  // Updatable options waiting for the next input. What is left after the last input stays here for
  // the caller to deal with.
  avifInputFileSettings& pending_;
  int index_ = 1;
  const char* arg_ = nullptr;
  // The part of arg_ before any ':', set at the start of ParseOption, so NameIs is meaningful only
  // after that.
  std::string name_;
  // Copied into each input as it is added; 0 until the first --duration, which an input record
  // reads as the run default.
  uint64_t currentDuration_ = 0;
};

// Refusing a leading '-' stops "-o --lossless" from taking the next option as a file name. It also
// means a negative number cannot be given as a value: "--target-size -1" ends here.
bool Parser::TakeValue(const char** value) {
  if (index_ + 1 >= argc_ || argv_[index_ + 1][0] == '-') {
    fprintf(stderr, "%s requires an argument.", arg_);
    return false;
  }
  *value = argv_[++index_];
  return true;
}

// A null filename stands for standard input. The settings come by value, so callers move their
// pending record in.
void Parser::AddInput(const char* filename, avifInputFileSettings settings) {
  avifInputFile file;
  file.filename = filename;
  file.duration = currentDuration_;
  file.settings = std::move(settings);
  inputs_.push_back(std::move(file));
}

avifRunOutcome Parser::AddStdinInput() {
  const size_t namedBefore = inputs_.size();
  // One earlier input is allowed because it may turn out to be the output name; with two, at least
  // one would have to be a second input.
  if (namedBefore >= 2) {
    fprintf(stderr, "ERROR: there cannot be any other input if --stdin is specified\n");
    return avifRunOutcome::kFailure;
  }
  AddInput(nullptr, std::move(pending_));
  // Moving from the record empties its codec options but leaves the plain ints, set flags
  // included, as they were. Without this assignment the next input would inherit the same
  // settings.
  pending_ = avifInputFileSettings();
  // Example: "-q 60 out.avif --stdin" first gives out.avif quality 60 and standard input nothing.
  // After the merge and the swap the list is standard input with quality 60, then out.avif with
  // empty settings.
  if (namedBefore == 1 && inputs_[0].filename != nullptr) {
    // "name --stdin": the name is the output, so standard input goes first. What was attached to
    // the name applies to standard input, overlaid by what was attached to --stdin itself.
    avifInputFile& named = inputs_[0];
    // Both references point into the vector, so nothing may be added to it until the swap is done.
    avifInputFile& standardInput = inputs_[1];
    avifInputFileSettings merged = std::move(named.settings);
    // The record of --stdin is the overlay, so where both set a field the value given closer to
    // --stdin wins.
    if (!avifInputFileSettingsMerge(&merged, standardInput.settings)) {
      fprintf(stderr, "ERROR: memory allocation failure\n");
      return avifRunOutcome::kFailure;
    }
    standardInput.settings = std::move(merged);
    named.settings = avifInputFileSettings();
    // From here on standard input is inputs_[0], so later updatable options without a suffix
    // change its settings.
    std::swap(inputs_[0], inputs_[1]);
  }
  return avifRunOutcome::kContinue;
}

bool Parser::ReadPayload(const char* path, avifOwnedRWData* payload, const char* what) {
  // Drops what an earlier use of the same option loaded, so the last file given is the one that
  // counts.
  payload->reset();
  if (!avifReadEntireFile(path, payload->get())) {
    fprintf(stderr, "ERROR: Unable to read %s: %s\n", what, path);
    return false;
  }
  return true;
}

// ParseOption leaves index_ on the last argument it used, and the loop's increment then steps to
// the next one.
avifRunOutcome Parser::Run() {
  for (; index_ < argc_; ++index_) {
    arg_ = argv_[index_];
    // Has to be tested before the '-' check below, which would pass "--" to ParseOption as an
    // unrecognized option.
    if (strcmp(arg_, "--") == 0) {
      // Everything after it is a file name; only the first takes the pending settings.
      for (++index_; index_ < argc_; ++index_) {
        AddInput(argv_[index_], std::move(pending_));
        pending_ = avifInputFileSettings();
      }
      break;
    }
    // A lone "-" also lands here and is refused as unrecognized; standard input is requested with
    // --stdin.
    if (arg_[0] == '-') {
      const avifRunOutcome outcome = ParseOption();
      if (outcome != avifRunOutcome::kContinue) return outcome;
      continue;
    }
    AddInput(arg_, std::move(pending_));
    pending_ = avifInputFileSettings();
  }
  return avifRunOutcome::kContinue;
}

avifRunOutcome Parser::ParseUpdatableOption(bool* handled) {
  *handled = true;
  const avifRunOutcome failure = avifRunOutcome::kFailure;
  const char* value = nullptr;

  // Which settings record an updatable option writes to: the pending one (applies from the next
  // input on) with a suffix or before any input, else the first input's, which are the whole
  // encode's base settings.
  auto target = [&](avifInputFileSettings** settings) {
    // A result of 2 means a suffix that is not accepted, and 1 means a suffix that sends the
    // option to the next input. For "a.png -q 60 b.png" there is no suffix and a.png exists, so 60
    // goes to a.png, not to b.png.
    const int suffix = parseOptionSuffix(arg_, !inputs_.empty());
    if (suffix == 2) return false;
    *settings = (suffix == 1 || inputs_.empty()) ? &pending_ : &inputs_[0].settings;
    return true;
  };
  avifInputFileSettings* settings = nullptr;

  auto intSetting = [&](avifOptionalSetting<int> avifInputFileSettings::*field, int low,
                        int high) {
    // The value is taken before the target is chosen, and settings is assigned only when target
    // succeeds, so the lines below must stay behind this test. Numbers out of range are clamped,
    // not refused: a quality of 150 is stored as 100.
    if (!TakeValue(&value) || !target(&settings)) return failure;
    (settings->*field).value = Clamp(avifParseDecimalInt(value), low, high);
    (settings->*field).set = 1;
    return avifRunOutcome::kContinue;
  };

  if (NameIs("-q", "--qcolor")) {
    return intSetting(&avifInputFileSettings::quality, AVIF_QUALITY_WORST, AVIF_QUALITY_BEST);
  }
  if (NameIs("--qalpha")) {
    return intSetting(&avifInputFileSettings::qualityAlpha, AVIF_QUALITY_WORST, AVIF_QUALITY_BEST);
  }
  if (NameIs("--min")) {
    return intSetting(&avifInputFileSettings::minQuantizer, AVIF_QUANTIZER_BEST_QUALITY,
                      AVIF_QUANTIZER_WORST_QUALITY);
  }
  if (NameIs("--max")) {
    return intSetting(&avifInputFileSettings::maxQuantizer, AVIF_QUANTIZER_BEST_QUALITY,
                      AVIF_QUANTIZER_WORST_QUALITY);
  }
  if (NameIs("--minalpha")) {
    return intSetting(&avifInputFileSettings::minQuantizerAlpha, AVIF_QUANTIZER_BEST_QUALITY,
                      AVIF_QUANTIZER_WORST_QUALITY);
  }
  if (NameIs("--maxalpha")) {
    return intSetting(&avifInputFileSettings::maxQuantizerAlpha, AVIF_QUANTIZER_BEST_QUALITY,
                      AVIF_QUANTIZER_WORST_QUALITY);
  }
  if (NameIs("--tilerowslog2")) return intSetting(&avifInputFileSettings::tileRowsLog2, 0, 6);
  if (NameIs("--tilecolslog2")) return intSetting(&avifInputFileSettings::tileColsLog2, 0, 6);
  if (NameIs("--autotiling")) {
    if (!target(&settings)) return failure;
    settings->autoTiling = {1, 1};
    return avifRunOutcome::kContinue;
  }
  if (NameIs("--scaling-mode")) {
    if (!TakeValue(&value)) return failure;
    // The denominator starts at 1 for the form with a single number: "1/2" gives 1 and 2, while
    // "1" gives 1 and 1.
    uint32_t parts[2] = {0, 1};
    if (!parseU32List(parts, 1, value, '/') && !parseU32List(parts, 2, value, '/')) {
      fprintf(stderr, "ERROR: Invalid scaling mode: %s\n", value);
      return failure;
    }
    const int32_t numerator = static_cast<int32_t>(parts[0]);
    const int32_t denominator = static_cast<int32_t>(parts[1]);
    // The list is parsed as unsigned, so a number above 2147483647 turns negative in the cast and
    // is refused here.
    if (numerator < 0 || denominator < 0) {
      fprintf(stderr, "ERROR: Invalid scaling mode: %s\n", value);
      return failure;
    }
    if (!target(&settings)) return failure;
    // The same fraction is used for both the horizontal and the vertical scale.
    settings->scalingMode.value = {{numerator, denominator}, {numerator, denominator}};
    settings->scalingMode.set = 1;
    return avifRunOutcome::kContinue;
  }
  if (NameIs("-a", "--advanced")) {
    if (!TakeValue(&value) || !target(&settings)) return failure;
    const char* equals = strchr(value, '=');
    // The key is everything before the first '='. For "color:film-grain-table=grain.tbl" keyLength
    // is 22 and the value is "grain.tbl"; any later '=' stays part of the value.
    const size_t keyLength = equals ? static_cast<size_t>(equals - value) : strlen(value);
    if (ovoIsFilmGrainTableKey({value, keyLength})) {
      const char* table = equals ? equals + 1 : "";
      // A nonzero errno stops the run here, before the option is recorded.
      if (const int error = ovoFilmGrainTableError(table)) {
        fprintf(stderr, "ERROR: Unable to read film grain table: %s (%s)\n", table, strerror(error));
        return failure;
      }
    }
    if (!ovoCodecSpecificOptionsAddKeyValue(&settings->codecSpecificOptions, value, keyLength,
                                            equals ? equals + 1 : "")) {
      fprintf(stderr, "ERROR: Out of memory when setting codec specific option: %s\n", value);
      return failure;
    }
    return avifRunOutcome::kContinue;
  }
  if (NameIs("--duration")) {
    if (!TakeValue(&value)) return failure;
    // With or without a suffix, the duration is for the inputs named after it.
    if (parseOptionSuffix(arg_, false) == 2) return failure;
    const int duration = avifParseDecimalInt(value);
    if (duration < 1) {
      fprintf(stderr, "ERROR: Invalid duration: %d\n", duration);
      return failure;
    }
    // Inputs already added keep their own duration, while defaultDuration follows the last use.
    // With "a.png --duration 5 b.png --duration 2", a.png keeps 0, b.png gets 5 and
    // defaultDuration ends at 2.
    currentDuration_ = static_cast<uint64_t>(duration);
    s_.defaultDuration = currentDuration_;
    s_.durationGiven = true;
    return avifRunOutcome::kContinue;
  }
  *handled = false;
  return avifRunOutcome::kContinue;
}

avifRunOutcome Parser::ParseOption() {
  const avifRunOutcome failure = avifRunOutcome::kFailure;
  const avifRunOutcome ok = avifRunOutcome::kContinue;
  const char* value = nullptr;
  const char* colon = strchr(arg_, ':');
  // Is compares the whole argument and NameIs only this part. An option tested with Is therefore
  // accepts no suffix: "--speed:x" matches nothing and is reported as unrecognized.
  name_.assign(arg_, colon ? static_cast<size_t>(colon - arg_) : strlen(arg_));

  if (Is("-h", "--help")) {
    syntaxLong();
    // Ends parsing on the spot, so later arguments are not looked at, but a bad option placed
    // earlier has already failed the run.
    return avifRunOutcome::kSuccess;
  }
  if (Is("-V", "--version")) {
    avifPrintVersions();
    return avifRunOutcome::kSuccess;
  }
  if (Is("--no-overwrite")) {
    s_.noOverwrite = true;
    return ok;
  }
  if (Is("-j", "--jobs")) {
    if (!TakeValue(&value)) return failure;
    if (strcmp(value, "all") == 0) {
      s_.jobs = avifQueryCPUCount();
    } else {
      s_.jobs = avifClampJobs(avifParseDecimalInt(value));
    }
    return ok;
  }
  if (Is("--stdin")) return AddStdinInput();
  if (Is("--input-format")) {
    if (!TakeValue(&value)) return failure;
    if (strcmp(value, "jpeg") == 0 || strcmp(value, "jpg") == 0) {
      s_.inputFormat = AVIF_FILE_FORMAT_JPEG;
    } else if (strcmp(value, "png") == 0) {
      s_.inputFormat = AVIF_FILE_FORMAT_PNG;
    } else if (strcmp(value, "y4m") == 0) {
      s_.inputFormat = AVIF_FILE_FORMAT_Y4M;
    } else if (strcmp(value, "auto") == 0) {
      // Puts back the initial value, so "auto" cancels an earlier --input-format.
      s_.inputFormat = AVIF_FILE_FORMAT_UNKNOWN;
    } else {
      fprintf(stderr, "ERROR: invalid stdin file format (expected one of jpeg/png/y4m/auto): %s\n",
              value);
      return failure;
    }
    return ok;
  }
  if (Is("-o", "--output")) {
    if (!TakeValue(&value)) return failure;
    s_.outputFilename = value;
    return ok;
  }
  if (Is("-d", "--depth")) {
    if (!TakeValue(&value)) return failure;
    uint32_t depth[2] = {0, 0};
    // The form with a single number leaves depth[1] at 0, meaning no extension: "10" gives 10 and
    // 0, "8,4" gives 8 and 4.
    if (!parseU32List(depth, 1, value, ',') && !parseU32List(depth, 2, value, ',')) {
      fprintf(stderr, "ERROR: invalid depth and depth extension combination: %s\n", value);
      return failure;
    }
    if ((depth[0] != 8 && depth[0] != 10 && depth[0] != 12) ||
        (depth[1] != 0 && depth[1] != 4 && depth[1] != 8)) {
      fprintf(stderr, "ERROR: unsupported depth or depth extension: %s\n", value);
      return failure;
    }
    s_.requestedDepth = static_cast<int>(depth[0]);
    s_.depthExtension = static_cast<int>(depth[1]);
    return ok;
  }
  if (Is("-y", "--yuv")) {
    if (!TakeValue(&value)) return failure;
    if (strcmp(value, "444") == 0) {
      s_.requestedFormat = AVIF_PIXEL_FORMAT_YUV444;
    } else if (strcmp(value, "422") == 0) {
      s_.requestedFormat = AVIF_PIXEL_FORMAT_YUV422;
    } else if (strcmp(value, "420") == 0) {
      s_.requestedFormat = AVIF_PIXEL_FORMAT_YUV420;
    } else if (strcmp(value, "400") == 0) {
      s_.requestedFormat = AVIF_PIXEL_FORMAT_YUV400;
    } else {
      fprintf(stderr, "ERROR: invalid format: %s\n", value);
      return failure;
    }
    return ok;
  }
  if (Is("-k", "--keyframe")) {
    if (!TakeValue(&value)) return failure;
    s_.keyframeInterval = avifParseDecimalInt(value);
    return ok;
  }
  if (Is("--target-size")) {
    if (!TakeValue(&value)) return failure;
    // A target of 0 or more makes main run the target-size search; -1 is the mark for no target.
    s_.targetSize = std::max(avifParseDecimalInt(value), -1);
    return ok;
  }
  if (Is("--progressive") || Is("--layered")) {
    const bool progressive = Is("--progressive");
    // Tests the flag of the opposite option, so repeating the same one is harmless. For
    // "--progressive --layered" the second option finds s_.progressive set and fails.
    if (progressive ? s_.layered : s_.progressive) {
      fprintf(stderr, "ERROR: Can not use both --progressive and --layered\n");
      return failure;
    }
    (progressive ? s_.progressive : s_.layered) = true;
    return ok;
  }
  if (Is("-g", "--grid")) {
    if (!TakeValue(&value)) return failure;
    uint32_t dims[2];
    // Columns come first: "3x2" is 3 columns and 2 rows.
    if (!parseU32List(dims, 2, value, 'x')) {
      fprintf(stderr, "ERROR: Invalid grid dims: %s\n", value);
      return failure;
    }
    if (dims[0] < 1 || dims[0] > 256 || dims[1] < 1 || dims[1] > 256) {
      fprintf(stderr, "ERROR: Invalid grid dims (valid dim range [1-256]): %s\n", value);
      return failure;
    }
    s_.gridEnabled = true;
    s_.gridCols = dims[0];
    s_.gridRows = dims[1];
    return ok;
  }
  if (Is("--cicp", "--nclx")) {
    if (!TakeValue(&value)) return failure;
    uint32_t cicp[3];
    if (!parseU32List(cicp, 3, value, '/')) {
      fprintf(stderr, "ERROR: Invalid CICP value: %s\n", value);
      return failure;
    }
    // The order is primaries, transfer, matrix: "1/13/6" stores 1, 13 and 6.
    s_.colorPrimaries = static_cast<uint16_t>(cicp[0]);
    s_.transferCharacteristics = static_cast<uint16_t>(cicp[1]);
    s_.matrixCoefficients = static_cast<uint16_t>(cicp[2]);
    s_.cicpExplicitlySet = true;
    return ok;
  }
  if (Is("-r", "--range")) {
    if (!TakeValue(&value)) return failure;
    if (strcmp(value, "limited") == 0 || strcmp(value, "l") == 0) {
      s_.yuvRange = AVIF_RANGE_LIMITED;
    } else if (strcmp(value, "full") == 0 || strcmp(value, "f") == 0) {
      s_.yuvRange = AVIF_RANGE_FULL;
    } else {
      fprintf(stderr, "ERROR: Unknown range: %s\n", value);
      return failure;
    }
    return ok;
  }
  if (Is("-s", "--speed")) {
    if (!TakeValue(&value)) return failure;
    if (strcmp(value, "default") == 0 || strcmp(value, "d") == 0) {
      // Not the same as leaving the option out: this stores -1, the codec's own default, while the
      // settings start at speed 6. Numbers are clamped, so 12 becomes 10.
      s_.speed = AVIF_SPEED_DEFAULT;
    } else {
      s_.speed = Clamp(avifParseDecimalInt(value), AVIF_SPEED_SLOWEST, AVIF_SPEED_FASTEST);
    }
    return ok;
  }
  if (Is("--exif")) {
    if (!TakeValue(&value) || !ReadPayload(value, &s_.exifOverride, "Exif metadata")) {
      return failure;
    }
    // Sets the same flag as --ignore-exif, so giving both options in either order ends in the same
    // state. The XMP and ICC options below work alike.
    s_.ignoreExif = true;
    return ok;
  }
  if (Is("--xmp")) {
    if (!TakeValue(&value) || !ReadPayload(value, &s_.xmpOverride, "XMP metadata")) {
      return failure;
    }
    s_.ignoreXMP = true;
    return ok;
  }
  if (Is("--icc")) {
    if (!TakeValue(&value) || !ReadPayload(value, &s_.iccOverride, "ICC profile")) {
      return failure;
    }
    s_.ignoreICC = true;
    return ok;
  }
  if (Is("--timescale", "--fps")) {
    if (!TakeValue(&value)) return failure;
    const int timescale = avifParseDecimalInt(value);
    // 0 is refused because in the settings it means that no timescale was given.
    if (timescale < 1) {
      fprintf(stderr, "ERROR: Invalid timescale: %d\n", timescale);
      return failure;
    }
    s_.timescale = static_cast<uint64_t>(timescale);
    return ok;
  }
  if (Is("--creation-time") || Is("--modification-time")) {
    const bool creation = Is("--creation-time");
    if (!TakeValue(&value)) return failure;
    // Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8, unlike the options read
    // as decimal. A result of 0 stands for the library's default time.
    const long long seconds = strtoll(value, nullptr, 0);
    if (seconds < 0) {
      fprintf(stderr, creation ? "ERROR: Invalid creation time: %lld\n"
                               : "ERROR: Invalid modification time: %lld\n",
              seconds);
      return failure;
    }
    (creation ? s_.creationTime : s_.modificationTime) = static_cast<uint64_t>(seconds);
    return ok;
  }
  if (Is("-c", "--codec")) {
    if (!TakeValue(&value)) return failure;
    const avifCodecChoice choice = avifCodecChoiceFromName(value);
    // The lookup answers AUTO for a name it does not know, so AUTO can be had only by leaving the
    // option out.
    if (choice == AVIF_CODEC_CHOICE_AUTO) {
      fprintf(stderr, "ERROR: Unrecognized codec: %s\n", value);
      return failure;
    }
    // Catches codecs that are known but can only decode, such as dav1d.
    if (avifCodecName(choice, AVIF_CODEC_FLAG_CAN_ENCODE) == nullptr) {
      fprintf(stderr, "ERROR: Codec cannot encode: %s\n", value);
      return failure;
    }
    s_.codecChoice = choice;
    return ok;
  }
  if (Is("--ignore-exif")) {
    s_.ignoreExif = true;
    return ok;
  }
  if (Is("--ignore-xmp")) {
    s_.ignoreXMP = true;
    return ok;
  }
  if (Is("--ignore-profile", "--ignore-icc")) {
    s_.ignoreICC = true;
    return ok;
  }
  if (Is("--pasp")) {
    if (!TakeValue(&value)) return failure;
    // Parsed straight into the settings; paspGiven is raised only after success and is what makes
    // the values count. Crop and clap follow the same pattern.
    if (!parseU32List(s_.paspValues, 2, value, ',')) {
      fprintf(stderr, "ERROR: Invalid pasp values: %s\n", value);
      return failure;
    }
    s_.paspGiven = true;
    return ok;
  }
  if (Is("--crop")) {
    if (!TakeValue(&value)) return failure;
    if (!parseU32List(s_.cropValues, 4, value, ',')) {
      fprintf(stderr, "ERROR: Invalid crop values: %s\n", value);
      return failure;
    }
    s_.cropGiven = true;
    return ok;
  }
  if (Is("--clap")) {
    if (!TakeValue(&value)) return failure;
    if (!parseU32List(s_.clapValues, 8, value, ',')) {
      fprintf(stderr, "ERROR: Invalid clap values: %s\n", value);
      return failure;
    }
    s_.clapGiven = true;
    return ok;
  }
  if (Is("--irot")) {
    if (!TakeValue(&value)) return failure;
    // The value is taken as 8 bits before the range test (so 256 is angle 0).
    const uint8_t angle = static_cast<uint8_t>(avifParseDecimalInt(value));
    // The limit also keeps 255, the mark for a transform that was not given, from being stored as
    // an angle.
    if (angle >= 4) {
      fprintf(stderr, "ERROR: Invalid irot angle: %s\n", value);
      return failure;
    }
    s_.irotAngle = angle;
    return ok;
  }
  if (Is("--imir")) {
    if (!TakeValue(&value)) return failure;
    const uint8_t axis = static_cast<uint8_t>(avifParseDecimalInt(value));
    if (axis > 1) {
      fprintf(stderr, "ERROR: Invalid imir axis: %s\n", value);
      return failure;
    }
    s_.imirAxis = axis;
    return ok;
  }
  if (Is("--clli")) {
    if (!TakeValue(&value)) return failure;
    uint32_t clli[2];
    // The range is tested on the 32-bit values, before the casts below cut them to 16 bits; 65536
    // would otherwise be stored as 0. The numbers are read only once the list has parsed.
    if (!parseU32List(clli, 2, value, ',') || clli[0] > 65535 || clli[1] > 65535) {
      fprintf(stderr, "ERROR: Invalid clli values: %s\n", value);
      return failure;
    }
    s_.clliMaxCLL = static_cast<uint16_t>(clli[0]);
    s_.clliMaxPALL = static_cast<uint16_t>(clli[1]);
    s_.clliGiven = true;
    return ok;
  }
  if (Is("--repetition-count")) {
    if (!TakeValue(&value)) return failure;
    if (strcmp(value, "infinite") == 0) {
      s_.repetitionCount = AVIF_REPETITION_COUNT_INFINITE;
    } else {
      const int count = avifParseDecimalInt(value);
      // Only the word "infinite" selects endless repetition; a negative count is not accepted in
      // its place.
      if (count < 0) {
        fprintf(stderr, "ERROR: Invalid repetition count: %s\n", value);
        return failure;
      }
      s_.repetitionCount = count;
    }
    return ok;
  }
  if (Is("-l", "--lossless")) {
    s_.lossless = true;
    return ok;
  }
  if (Is("-p", "--premultiply")) {
    s_.premultiplyAlpha = true;
    return ok;
  }
  if (Is("--sharpyuv")) {
    s_.chromaDownsampling = AVIF_CHROMA_DOWNSAMPLING_SHARP_YUV;
    return ok;
  }

  bool handled = false;
  // Comes after the run-wide options, so what it does not handle either is unknown and gets the
  // message below.
  const avifRunOutcome outcome = ParseUpdatableOption(&handled);
  if (handled) return outcome;

  fprintf(stderr, "ERROR: unrecognized option %s\n\n", arg_);
  syntaxLong();
  return failure;
}

}  // namespace

avifRunOutcome avifParseCommandLine(int argc, char** argv, avifSettings* settings,
                                    std::vector<avifInputFile>* inputs,
                                    avifInputFileSettings* pendingSettings) {
  if (argc < 2) {
    syntaxShort();
    return avifRunOutcome::kFailure;
  }
  // Each argument adds at most one input, so argc entries are enough and the vector does not
  // reallocate while parsing.
  inputs->reserve(static_cast<size_t>(argc));
  return Parser(argc, argv, settings, inputs, pendingSettings).Run();
}
