/*
 * Turns option text into typed values and registers the option groups that several commands share.
 * Each from_str returns a ConvertedValue holding either the value or an error message, so bad text
 * is reported through the parser. The Init methods bind options to the group's own ArgValue
 * fields. A command calls them while building its parser and reads the fields once parsing is
 * done.
 */
#include "apps/ovogain/args.h"

#include <stdexcept>

#include "apps/ovogain/value_helpers.h"
#include "avif/io/cpu_count.h"

namespace avif {

// The casts do no range check, so a code point without a named enumerator passes through as its
// number.
void ApplyCicp(const CicpValues& cicp, avifColorPrimaries* primaries,
               avifTransferCharacteristics* transfer, avifMatrixCoefficients* matrix) {
  *primaries = static_cast<avifColorPrimaries>(cicp.color_primaries);
  *transfer = static_cast<avifTransferCharacteristics>(cicp.transfer_characteristics);
  *matrix = static_cast<avifMatrixCoefficients>(cicp.matrix_coefficients);
}

argparse::ConvertedValue<int> PixelFormatConverter::from_str(const std::string& text) const {
  argparse::ConvertedValue<int> converted;
  if (text == "444") {
    converted.set_value(AVIF_PIXEL_FORMAT_YUV444);
  } else if (text == "422") {
    converted.set_value(AVIF_PIXEL_FORMAT_YUV422);
  } else if (text == "420") {
    converted.set_value(AVIF_PIXEL_FORMAT_YUV420);
  } else if (text == "400") {
    converted.set_value(AVIF_PIXEL_FORMAT_YUV400);
  } else {
    converted.set_error("Invalid argument value");
  }
  return converted;
}

std::vector<std::string> PixelFormatConverter::default_choices() const {
  return {"444", "422", "420", "400"};
}

argparse::ConvertedValue<CicpValues> CicpConverter::from_str(const std::string& text) const {
  argparse::ConvertedValue<CicpValues> converted;
  std::vector<unsigned int> values;
  // The three reads below index `values` directly, so they rely on ParseList having succeeded for
  // a count of 3. "9/16/9" gives primaries 9, transfer 16 and matrix 9.
  if (!ParseList(text, '/', 3, &values)) {
    converted.set_error(
        "Invalid CICP values, expected format: P/T/M where each value is a positive integer, "
        "got: " +
        text);
    return converted;
  }
  CicpValues cicp;
  // The narrowing drops the high bits without an error: a parsed 65537 becomes 1.
  cicp.color_primaries = static_cast<uint16_t>(values[0]);
  cicp.transfer_characteristics = static_cast<uint16_t>(values[1]);
  cicp.matrix_coefficients = static_cast<uint16_t>(values[2]);
  converted.set_value(cicp);
  return converted;
}

argparse::ConvertedValue<avifContentLightLevelInformationBox> ClliConverter::from_str(
    const std::string& text) const {
  argparse::ConvertedValue<avifContentLightLevelInformationBox> converted;
  std::vector<unsigned short> values;
  if (!ParseList(text, ',', 2, &values)) {
    converted.set_error(
        "Invalid CLLI values, expected format: maxCLL,maxPALL where both maxCLL and maxPALL are "
        "positive integers, got: " +
        text);
    return converted;
  }
  avifContentLightLevelInformationBox clli;
  clli.maxCLL = values[0];
  clli.maxPALL = values[1];
  converted.set_value(clli);
  return converted;
}

argparse::ConvertedValue<GridOptions> GridOptionsConverter::from_str(
    const std::string& text) const {
  argparse::ConvertedValue<GridOptions> converted;
  std::vector<int> values;
  // The ParseList test comes first because `values` can be indexed only once it holds two numbers.
  // "4x3" gives 4 columns and 3 rows, while "0x3" is refused.
  if (!ParseList(text, 'x', 2, &values) || values[0] <= 0 || values[1] <= 0) {
    converted.set_error("Invalid grid dimensions: " + text);
    return converted;
  }
  GridOptions grid;
  grid.columns = values[0];
  grid.rows = values[1];
  converted.set_value(grid);
  return converted;
}

argparse::ConvertedValue<int> JobsConverter::from_str(const std::string& text) const {
  argparse::ConvertedValue<int> converted;
  if (text == "all") {
    converted.set_value(avifQueryCPUCount());
    return converted;
  }
  // stoi throws invalid_argument for text without a number, such as "abc", and out_of_range for
  // one too large for int, such as "99999999999". Both become parser errors here instead of
  // leaving the converter as exceptions.
  try {
    // Beyond about a thousand threads some AV1 codecs abort the process rather than fail.
    converted.set_value(avifClampJobs(std::stoi(text)));
  } catch (const std::invalid_argument&) {
    converted.set_error("Invalid jobs value: " + text);
  } catch (const std::out_of_range&) {
    converted.set_error("Invalid jobs value: " + text);
  }
  return converted;
}

void ImageReadArgs::Init(argparse::ArgumentParser& parser) {
  // No default is given for the format or the depth, so both stay 0 when omitted, which means
  // automatic.
  parser.add_argument<int, PixelFormatConverter>(pixel_format, "--yuv", "-y")
      .help("Output YUV format for avif (default = automatic)");
  parser.add_argument(depth, "--depth", "-d")
      .choices({"0", "8", "10", "12"})
      .help("Output depth (0 = automatic)");
  parser.add_argument(ignore_profile, "--ignore-profile")
      .help("If the input file contains an embedded color profile, ignore it (no-op if absent)")
      .action(argparse::Action::STORE_TRUE)
      .default_value("false");
}

// `can_have_alpha` settles both whether --qalpha exists and how the --qcolor help is worded. The
// extractgainmap and convert commands pass false, combine passes true.
void BasicImageEncodeArgs::Init(argparse::ArgumentParser& parser, bool can_have_alpha) {
  parser.add_argument(speed, "--speed", "-s")
      .help("Encoder speed (0-10, slowest-fastest)")
      .default_value("6");
  parser.add_argument(quality, "--qcolor", "-q")
      .help(can_have_alpha ? "Quality for color (0-100, where 100 is lossless)"
                           : "Quality (0-100, where 100 is lossless)")
      .default_value("60");
  if (can_have_alpha) {
    parser.add_argument(quality_alpha, "--qalpha")
        .help("Quality for alpha (0-100, where 100 is lossless)")
        .default_value("100");
  }
  // The default goes in as text in the form GridOptionsConverter reads. A 1x1 grid makes
  // WriteAvifGrid encode one plain image without splitting it.
  parser.add_argument<GridOptions, GridOptionsConverter>(grid, "--grid")
      .help("Encode a grid AVIF with M cols and N rows, expressed as MxN")
      .default_value("1x1");
}

void JobsArgs::Init(argparse::ArgumentParser& parser) {
  parser.add_argument<int, JobsConverter>(jobs, "--jobs", "-j")
      .help("Number of jobs (worker threads), or 'all' to potentially use as many cores as "
            "possible.")
      .default_value("all");
}

}  // namespace avif
