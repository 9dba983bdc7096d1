// The option bundles that several ovogain commands share (reading an input, encoding an output,
// worker threads) and the value types and converters that the parser's own converters cannot read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <avif/avif.h>

#include "argparse/src/argparse.h"
#include "argparse/src/value.h"

namespace avif {

// The three CICP code points of ITU-T H.273.
struct CicpValues {
  uint16_t color_primaries = 0;
  uint16_t transfer_characteristics = 0;
  uint16_t matrix_coefficients = 0;
};

// Writes `cicp` into the three code points of an image, of a gain map's alternate image or of
// any other triple.
void ApplyCicp(const CicpValues& cicp, avifColorPrimaries* primaries,
               avifTransferCharacteristics* transfer, avifMatrixCoefficients* matrix);

struct GridOptions {
  int32_t columns = 0;
  int32_t rows = 0;
};

// "444", "422", "420", "400" as the library's pixel formats.
struct PixelFormatConverter {
  argparse::ConvertedValue<int> from_str(const std::string& text) const;
  std::vector<std::string> default_choices() const;
};

// P/T/M; each value keeps its low 16 bits.
struct CicpConverter {
  argparse::ConvertedValue<CicpValues> from_str(const std::string& text) const;
  std::vector<std::string> default_choices() const { return {}; }
};

// MaxCLL,MaxPALL.
struct ClliConverter {
  argparse::ConvertedValue<avifContentLightLevelInformationBox> from_str(
      const std::string& text) const;
  std::vector<std::string> default_choices() const { return {}; }
};

// MxN with both counts above 0.
struct GridOptionsConverter {
  argparse::ConvertedValue<GridOptions> from_str(const std::string& text) const;
  std::vector<std::string> default_choices() const { return {}; }
};

// "all" (the processor count) or a number; 0 and below become 1.
struct JobsConverter {
  argparse::ConvertedValue<int> from_str(const std::string& text) const;
  std::vector<std::string> default_choices() const { return {}; }
};

// --yuv, --depth and --ignore-profile.
struct ImageReadArgs {
  argparse::ArgValue<int> depth;
  argparse::ArgValue<int> pixel_format;  // an avifPixelFormat, 0 = automatic
  argparse::ArgValue<bool> ignore_profile;

  void Init(argparse::ArgumentParser& parser);
};

// --speed, --qcolor, --qalpha (only for commands whose output can have alpha) and --grid.
struct BasicImageEncodeArgs {
  argparse::ArgValue<int> speed;
  argparse::ArgValue<int> quality;
  argparse::ArgValue<int> quality_alpha;  // stays 0 when not registered
  argparse::ArgValue<GridOptions> grid;

  void Init(argparse::ArgumentParser& parser, bool can_have_alpha);
};

// --jobs.
struct JobsArgs {
  argparse::ArgValue<int> jobs;

  void Init(argparse::ArgumentParser& parser);
};

// Whether an option was given on the command line (defaults never override anything).
template <typename T>
bool Given(const argparse::ArgValue<T>& value) {
  return value.provenance() == argparse::Provenance::COMMAND_LINE;
}

}  // namespace avif
