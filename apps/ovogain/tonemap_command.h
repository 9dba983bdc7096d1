// tonemap: renders an AVIF image with a gain map for a display of a given HDR headroom, written
// as AVIF, JPEG, PNG or Y4M.
#pragma once

#include <string>

#include "apps/ovogain/args.h"
#include "apps/ovogain/program_command.h"

namespace avif {

class TonemapCommand : public ProgramCommand {
 public:
  TonemapCommand();
  avifResult Run() override;
  std::string OutputFilename() const override { return arg_output_filename_.value(); }

 private:
  argparse::ArgValue<std::string> arg_input_filename_;
  argparse::ArgValue<std::string> arg_output_filename_;
  argparse::ArgValue<float> arg_headroom_;
  argparse::ArgValue<CicpValues> arg_input_cicp_;
  argparse::ArgValue<CicpValues> arg_output_cicp_;
  argparse::ArgValue<avifContentLightLevelInformationBox> arg_clli_;
  ImageReadArgs arg_image_read_;
  BasicImageEncodeArgs arg_image_encode_;
  JobsArgs arg_jobs_;
};

}  // namespace avif
