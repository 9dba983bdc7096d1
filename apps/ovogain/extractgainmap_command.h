// extractgainmap: saves the gain-map image of an AVIF file as an AVIF, JPEG, PNG or Y4M file.
#pragma once

#include <string>

#include "apps/ovogain/args.h"
#include "apps/ovogain/program_command.h"

namespace avif {

class ExtractGainMapCommand : public ProgramCommand {
 public:
  ExtractGainMapCommand();
  avifResult Run() override;
  std::string OutputFilename() const override { return arg_output_filename_.value(); }

 private:
  argparse::ArgValue<std::string> arg_input_filename_;
  argparse::ArgValue<std::string> arg_output_filename_;
  BasicImageEncodeArgs arg_image_encode_;
  JobsArgs arg_jobs_;
};

}  // namespace avif
