/*
 * Prints the gain-map record of an AVIF file as a column of labelled lines. Run opens the file,
 * parses it, and passes each field through FormatFraction or FormatFractions to PrintLine. The
 * public overloads are thin wrappers over two templates, so signed and unsigned fractions share
 * one layout.
 */
#include "apps/ovogain/printmetadata_command.h"

#include <iomanip>
#include <iostream>
#include <sstream>

#include <avif/avif_cxx.h>

namespace avif {
namespace {

// The fraction is shown as stored, not reduced, after its value with the stream's default six
// significant digits: 2/4 gives "0.5 (as fraction: 2/4)".
template <typename N>
std::string Fraction(N numerator, uint32_t denominator) {
  std::ostringstream out;
  // Both sides become double before the division. Integer division would turn 1/2 into 0, and a
  // negative numerator over an unsigned denominator would wrap.
  const double value =
      denominator == 0 ? 0.0 : static_cast<double>(numerator) / static_cast<double>(denominator);
  out << value << " (as fraction: " << numerator << "/" << denominator << ")";
  return out.str();
}

// Works for both avif fraction types: the type of n selects the signed or unsigned FormatFraction,
// which the header has already declared.
template <typename F>
std::string Channels(const F fractions[3]) {
  std::ostringstream out;
  const char* const names[3] = {"R ", " G ", " B "};
  // setw pads but does not cut, so a text over 40 characters shifts the channels after it. Blue is
  // padded as well, which leaves trailing blanks.
  for (int c = 0; c < 3; ++c) {
    out << names[c] << std::left << std::setw(40) << FormatFraction(fractions[c].n, fractions[c].d);
  }
  return out.str();
}

// A label longer than 20 characters is printed whole: "Use Base Color Space: " has 22, so its
// value starts two columns further right.
void PrintLine(const std::string& label, const std::string& value) {
  std::cout << " * " << std::left << std::setw(20) << label << value << "\n";
}

}  // namespace

std::string FormatFraction(int32_t numerator, uint32_t denominator) {
  return Fraction(numerator, denominator);
}
std::string FormatFraction(uint32_t numerator, uint32_t denominator) {
  return Fraction(numerator, denominator);
}
std::string FormatFractions(const avifSignedFraction fractions[3]) { return Channels(fractions); }
std::string FormatFractions(const avifUnsignedFraction fractions[3]) { return Channels(fractions); }

PrintMetadataCommand::PrintMetadataCommand()
    : ProgramCommand("printmetadata", "Print the metadata of the gain map of an AVIF file", "") {
  argparse_.add_argument(arg_input_filename_, "input_filename");
  arg_jobs_.Init(argparse_);
}

avifResult PrintMetadataCommand::Run() {
  DecoderPtr decoder(avifDecoderCreate());
  if (decoder == nullptr) return AVIF_RESULT_OUT_OF_MEMORY;
  decoder->maxThreads = arg_jobs_.jobs;
  // The decoder needs its input set before avifDecoderParse can read from it.
  avifResult result = avifDecoderSetIOFile(decoder.get(), arg_input_filename_.value().c_str());
  if (result != AVIF_RESULT_OK) {
    std::cerr << "Cannot open file for read: " << arg_input_filename_ << "\n";
    return result;
  }
  result = avifDecoderParse(decoder.get());
  if (result != AVIF_RESULT_OK) {
    std::cerr << "Failed to parse image: " << avifResultToString(result) << " ("
              << decoder->diag.error << ")\n";
    return result;
  }
  // Points into the image owned by the decoder, so it must not be used after the decoder is gone.
  const avifGainMap* gainMap = decoder->image->gainMap;
  if (gainMap == nullptr) {
    std::cerr << "Input image " << arg_input_filename_ << " does not contain a gain map\n";
    return AVIF_RESULT_INVALID_ARGUMENT;
  }
  PrintLine("Base headroom: ",
            FormatFraction(gainMap->baseHdrHeadroom.n, gainMap->baseHdrHeadroom.d));
  PrintLine("Alternate headroom: ",
            FormatFraction(gainMap->alternateHdrHeadroom.n, gainMap->alternateHdrHeadroom.d));
  PrintLine("Gain Map Min: ", FormatFractions(gainMap->gainMapMin));
  PrintLine("Gain Map Max: ", FormatFractions(gainMap->gainMapMax));
  PrintLine("Base Offset: ", FormatFractions(gainMap->baseOffset));
  PrintLine("Alternate Offset: ", FormatFractions(gainMap->alternateOffset));
  PrintLine("Gain Map Gamma: ", FormatFractions(gainMap->gainMapGamma));
  PrintLine("Use Base Color Space: ", gainMap->useBaseColorSpace ? "True" : "False");
  return AVIF_RESULT_OK;
}

}  // namespace avif
