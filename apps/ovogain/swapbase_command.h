// swapbase: turns an AVIF image with a gain map inside out, so that the fully applied alternate
// image becomes the base and the old base the alternate.
#pragma once

#include <string>

#include "apps/ovogain/args.h"
#include "apps/ovogain/program_command.h"

namespace avif {

// Fills `swapped` (an empty image from the caller) with the alternate rendering of `image` as
// the new base, in `depth` and `yuvFormat`, carrying the same gain-map pixels with metadata that
// lead back to the old base. AVIF_RESULT_INVALID_ARGUMENT, silently, when `image` has no gain map
// or its alternate headroom has a zero denominator.
avifResult ChangeBase(const avifImage& image, int depth, avifPixelFormat yuvFormat,
                      avifImage* swapped);

class SwapBaseCommand : public ProgramCommand {
 public:
  SwapBaseCommand();
  avifResult Run() override;
  std::string OutputFilename() const override { return arg_output_filename_.value(); }

 private:
  argparse::ArgValue<std::string> arg_input_filename_;
  argparse::ArgValue<std::string> arg_output_filename_;
  ImageReadArgs arg_image_read_;
  BasicImageEncodeArgs arg_image_encode_;
  argparse::ArgValue<int> arg_gain_map_quality_;
  argparse::ArgValue<CicpValues> arg_cicp_;
  argparse::ArgValue<CicpValues> arg_alternate_cicp_;
  argparse::ArgValue<avifContentLightLevelInformationBox> arg_clli_;
  argparse::ArgValue<avifContentLightLevelInformationBox> arg_alternate_clli_;
  JobsArgs arg_jobs_;
};

}  // namespace avif
