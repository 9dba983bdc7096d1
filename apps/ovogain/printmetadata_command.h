// printmetadata: the gain-map metadata of an AVIF file, read without decoding any pixels.
#pragma once

#include <string>

#include "apps/ovogain/args.h"
#include "apps/ovogain/program_command.h"

namespace avif {

class PrintMetadataCommand : public ProgramCommand {
 public:
  PrintMetadataCommand();
  avifResult Run() override;

 private:
  argparse::ArgValue<std::string> arg_input_filename_;
  JobsArgs arg_jobs_;
};

// "2 (as fraction: 2/1)"; the value is 0 when the denominator is.
std::string FormatFraction(int32_t numerator, uint32_t denominator);
std::string FormatFraction(uint32_t numerator, uint32_t denominator);
// "R <fraction> G <fraction> B <fraction>", each fraction padded to 40 characters.
std::string FormatFractions(const avifSignedFraction fractions[3]);
std::string FormatFractions(const avifUnsignedFraction fractions[3]);

}  // namespace avif
