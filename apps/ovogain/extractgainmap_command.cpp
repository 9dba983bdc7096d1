#include "apps/ovogain/extractgainmap_command.h"

#include <avif/avif_cxx.h>

#include "apps/ovogain/image_io.h"

namespace avif {

ExtractGainMapCommand::ExtractGainMapCommand()
    : ProgramCommand("extractgainmap", "Save the gain map of an AVIF file as an image", "") {
  argparse_.add_argument(arg_input_filename_, "input_filename");
  argparse_.add_argument(arg_output_filename_, "output_filename");
  arg_image_encode_.Init(argparse_, /*can_have_alpha=*/false);
  arg_jobs_.Init(argparse_);
}

avifResult ExtractGainMapCommand::Run() {
  DecoderPtr decoder(avifDecoderCreate());
  if (decoder == nullptr) return AVIF_RESULT_OUT_OF_MEMORY;
  decoder->maxThreads = arg_jobs_.jobs;
  // The gain map alone: the colour and alpha planes are not decoded at all.
  decoder->imageContentToDecode = AVIF_IMAGE_CONTENT_GAIN_MAP;
  // A file without a gain map has nothing to decode here, which the decoder would only call
  // "no content": the parsed record already tells.
  avifResult result = ParseAvif(decoder.get(), arg_input_filename_.value());
  if (result != AVIF_RESULT_OK) return result;
  if (decoder->image->gainMap != nullptr) {
    result = DecodeAvif(decoder.get(), /*ignoreProfile=*/true);
    if (result != AVIF_RESULT_OK) return result;
  }
  const avifImage* image = decoder->image;
  if (!HasGainMap(*image, arg_input_filename_.value())) return AVIF_RESULT_INVALID_ARGUMENT;
  const GridOptions& grid = arg_image_encode_.grid.value();
  return WriteImage(image->gainMap->image, grid.columns, grid.rows, arg_output_filename_.value(),
                    arg_image_encode_.quality, arg_image_encode_.speed, arg_jobs_.jobs);
}

}  // namespace avif
