// combine: a base image and an alternate image of the same scene into one AVIF file whose gain
// map, computed by the library, leads from the base to the alternate.
#pragma once

#include <string>

#include "apps/ovogain/args.h"
#include "apps/ovogain/program_command.h"

namespace avif {

class CombineCommand : public ProgramCommand {
 public:
  CombineCommand();
  avifResult Run() override;
  std::string OutputFilename() const override { return arg_output_filename_.value(); }

 private:
  argparse::ArgValue<std::string> arg_base_filename_;
  argparse::ArgValue<std::string> arg_alternate_filename_;
  argparse::ArgValue<std::string> arg_output_filename_;
  argparse::ArgValue<int> arg_downscaling_;
  argparse::ArgValue<int> arg_gain_map_quality_;
  argparse::ArgValue<int> arg_gain_map_depth_;
  argparse::ArgValue<int> arg_gain_map_pixel_format_;
  argparse::ArgValue<float> arg_max_headroom_;
  argparse::ArgValue<CicpValues> arg_base_cicp_;
  argparse::ArgValue<CicpValues> arg_alternate_cicp_;
  argparse::ArgValue<avifContentLightLevelInformationBox> arg_base_clli_;
  argparse::ArgValue<avifContentLightLevelInformationBox> arg_alternate_clli_;
  BasicImageEncodeArgs arg_image_encode_;
  ImageReadArgs arg_image_read_;
  JobsArgs arg_jobs_;
};

}  // namespace avif
