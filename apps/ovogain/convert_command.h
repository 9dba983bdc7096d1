// convert: JPEG with a gain map to AVIF. This build has no XMP parser for the JPEG gain-map
// metadata, so the command checks its options and reports that it is unavailable.
#pragma once

#include <string>

#include "apps/ovogain/args.h"
#include "apps/ovogain/program_command.h"

namespace avif {

class ConvertCommand : public ProgramCommand {
 public:
  ConvertCommand();
  avifResult Run() override;
  std::string OutputFilename() const override { return arg_output_filename_.value(); }

 private:
  argparse::ArgValue<std::string> arg_input_filename_;
  argparse::ArgValue<std::string> arg_output_filename_;
  argparse::ArgValue<bool> arg_swap_base_;
  argparse::ArgValue<int> arg_gain_map_quality_;
  argparse::ArgValue<CicpValues> arg_cicp_;
  argparse::ArgValue<avifContentLightLevelInformationBox> arg_clli_;
  BasicImageEncodeArgs arg_image_encode_;
  ImageReadArgs arg_image_read_;
  JobsArgs arg_jobs_;
};

}  // namespace avif
