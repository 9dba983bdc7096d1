/*
 * Rebuilds the original JPEG file from the input and tells the caller how to go on. Each
 * repetition decodes with the reconstruction parameters; success leads to writing the bytes, while
 * failure ends the run or sends the caller to the pixel route, depending on whether any JPEG bytes
 * exist and whether reconstruction was demanded.
 */
#include <cstdio>

#include "jxl/extras/dec/jxl.h"
#include "jxl/tools/file_io.h"
#include "jxl/zelldec/decode_run.h"
#include "jxl/zelldec/decode_settings.h"

namespace jpegxl::tools {

RouteResult ReconstructJpeg(const DecodeRun& run) {
  const DecompressArgs& args = run.args;
  std::vector<uint8_t> jpeg_bytes;
  for (uint64_t rep = 0; rep < args.num_reps; ++rep) {
    const double t0 = jxl::Now();
    jxl::extras::PackedPixelFile ppf;
    const jxl::extras::JXLDecompressParams params =
        ReconstructionParams(args, run.runner, run.runner_opaque);
    if (jxl::extras::DecodeImageJXL(run.input.data(), run.input.size(), params,
                                    /*decoded_bytes=*/nullptr, &ppf, &jpeg_bytes)) {
      run.stats->NotifyElapsed(jxl::Now() - t0);
      run.stats->RecordImageSize(ppf.info.xsize, ppf.info.ysize);
      run.stats->RecordByteCount(jpeg_bytes.size());
      continue;
    }
    // Bytes already present mean that reconstruction was possible and broke off, or that an
    // earlier repetition succeeded. Falling back to pixels would hide that error.
    if (!jpeg_bytes.empty()) return RouteResult::kFailed;  // the decoder said why
    if (args.reconstruct_jpeg) {
      fprintf(stderr, "Error: could not decode losslessly to JPEG.\n");
      return RouteResult::kFailed;
    }
    if (!args.quiet) {
      fprintf(stderr,
              "Warning: could not decode losslessly to JPEG. Retrying with --pixels_to_jpeg...\n");
    }
    return RouteResult::kPixelsInstead;
  }
  // With num_reps at 0 the loop never runs, the buffer is empty, and the route ends as done
  // without writing a file.
  if (!jpeg_bytes.empty()) {
    if (!args.quiet) run.cmdline.VerbosePrintf(0, "Reconstructed to JPEG.\n");
    if (!run.output_name.empty() && !WriteFile(run.output_name, jpeg_bytes)) {
      return RouteResult::kFailed;
    }
  }
  return RouteResult::kDone;
}

}  // namespace jpegxl::tools
