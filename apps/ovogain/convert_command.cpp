/*
 * Declares the command's arguments for parsing and help, but Run reads none of them: it prints a
 * notice and returns an error without opening the input or creating the output.
 */
#include "apps/ovogain/convert_command.h"

#include <iostream>

namespace avif {

ConvertCommand::ConvertCommand()
    : ProgramCommand("convert", "Convert a JPEG with a gain map to AVIF",
                     "If features like --swap-base are not needed, ovoenc can also be used to "
                     "convert JPEGs to AVIF.") {
  argparse_.add_argument(arg_input_filename_, "input_filename.jpg");
  argparse_.add_argument(arg_output_filename_, "output_image.avif");
  // A flag without a value: giving it stores true, and the default keeps it false otherwise.
  argparse_.add_argument(arg_swap_base_, "--swap-base")
      .help("Make the HDR image the base image")
      .action(argparse::Action::STORE_TRUE)
      .default_value("false");
  argparse_.add_argument(arg_gain_map_quality_, "--qgain-map")
      .help("Quality for the gain map (0-100, where 100 is lossless)")
      .default_value("60");
  argparse_.add_argument<CicpValues, CicpConverter>(arg_cicp_, "--cicp")
      .help("Set the CICP values for the input image, expressed as P/T/M where P = color "
            "primaries, T = transfer characteristics, M = matrix coefficients.");
  argparse_.add_argument<avifContentLightLevelInformationBox, ClliConverter>(arg_clli_, "--clli")
      .help("Set the content light level information of the alternate image, expressed as:  "
            "MaxCLL,MaxPALL.");
  // JPEG carries no alpha channel, so --qalpha is not registered for this command.
  arg_image_encode_.Init(argparse_, /*can_have_alpha=*/false);
  arg_image_read_.Init(argparse_);
  arg_jobs_.Init(argparse_);
}

avifResult ConvertCommand::Run() {
  // The notice goes to standard output; the returned code is what marks the run as failed.
  std::cout << "JPEG gainmap conversion unavailable because ovogain was not built with libxml2.\n";
  return AVIF_RESULT_NOT_IMPLEMENTED;
}

}  // namespace avif
