// zelldec: decodes a JPEG XL file into an image file, rebuilds the JPEG file it was transcoded
// from, or extracts its metadata.
#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>
#include <jxl/thread_parallel_runner_cxx.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/standard_descriptors.h"
#include "common/standard_output.h"
#include "jxl/extras/codec.h"
#include "jxl/tools/cmdline.h"
#include "jxl/tools/codec_config.h"
#include "jxl/tools/file_io.h"
#include "jxl/tools/speed_stats.h"
#include "jxl/tools/thread_count.h"
#include "jxl/zelldec/decode_run.h"
#include "jxl/zelldec/decompress_args.h"

namespace jpegxl::tools {
namespace {

using jxl::extras::Codec;

// Decodes one JPEG XL file in a single pass through Run: check the options, load the whole input,
// settle codec and depth for the output, then hand a DecodeRun to one of two routes. JPEG output
// may first go to ReconstructJpeg, which finishes the job, fails it or asks for pixels instead;
// otherwise DecodeToPixels does the work. The option adjustments come before the DecodeRun is
// built, because both routes get their settings through it.
void PrintUseHelp(const char* program) {
  fprintf(stderr, "Use '%s -h' for more information\n", program);
}

// The id is tested first because it stays -1 when no JPEG writer is built, and there is then no
// option to look up. Asking matched() instead of comparing values makes --jpeg_quality=95 count as
// given although 95 is the default.
bool JpegQualityGiven(const DecompressArgs& args, const CommandLineParser& cmdline) {
  return args.jpeg_quality_id >= 0 && cmdline.OptionAt(args.jpeg_quality_id)->matched();
}

// The reconstruction route runs for JPEG output unless pixels were asked for (or no JPEG
// writer exists to encode them).
bool WantsReconstruction(const DecompressArgs& args, const CommandLineParser& cmdline,
                         Codec codec) {
  if (codec != Codec::kJPG) return false;
  if (args.jpeg_quality_id == -1) return true;
  return !args.pixels_to_jpeg && !JpegQualityGiven(args, cmdline);
}

int Run(int argc, char** argv) {
  const std::string banner = CodecConfigString(JxlDecoderVersion());
  DecompressArgs args;
  CommandLineParser cmdline;
  args.AddCommandLineOptions(&cmdline);

  if (!cmdline.Parse(argc, argv)) {
    PrintUseHelp(argv[0]);
    return 1;
  }
  if (args.version) {
    fprintf(stdout, "zelldec %s\n", banner.c_str());
    return 0;
  }
  if (!args.quiet) fprintf(stderr, "JPEG XL decoder %s\n", banner.c_str());
  if (cmdline.help || args.input_path == nullptr) {
    cmdline.PrintHelp();
    return 0;
  }
  if (const char* error = NumThreadsError(args.num_threads)) {
    fprintf(stderr, "%s", error);
    PrintUseHelp(argv[0]);
    return 1;
  }

  std::vector<uint8_t> input;
  if (!ReadWholeFile(args.input_path, &input)) {
    fprintf(stderr, "couldn't load %s\n", args.input_path);
    return 1;
  }
  if (!args.quiet) {
    cmdline.VerbosePrintf(1, "Read %llu compressed bytes.\n",
                          static_cast<unsigned long long>(input.size()));
  }

  if (args.output_path == nullptr) {
    if (!args.disable_output) {
      fprintf(stderr, "No output file specified and --disable_output flag not passed.\n");
      return 1;
    }
  } else if (args.disable_output && !args.quiet) {
    fprintf(stderr, "Decoding will be performed, but the result will be discarded.\n");
  }

  std::string extension;
  if (!args.output_format.empty()) extension = "." + args.output_format;
  std::string output_name;
  Codec codec = Codec::kUnknown;
  // With output disabled the name stays empty and the codec kUnknown even when a path was given,
  // so the format rules below do not apply.
  if (args.output_path != nullptr && !args.disable_output) {
    output_name = args.output_path;
    codec = jxl::extras::CodecFromPath(output_name, nullptr, &extension);
  }

  if (codec == Codec::kEXR) {
    if (!args.color_space.empty() && args.color_space != "RGB_D65_SRG_Rel_Lin") {
      fprintf(stderr, "Warning: colorspace ignored for EXR output\n");
    }
    args.color_space = "RGB_D65_SRG_Rel_Lin";
  }
  // PNM keeps the file's own depth unless the user asked for another.
  if (codec == Codec::kPNM && extension != ".pfm" &&
      !cmdline.OptionAt(args.bits_per_sample_id)->matched()) {
    // An explicit --bits_per_sample=-1 counts as matched, so it is not replaced by 0 here.
    args.bits_per_sample = 0;
  }
  if (args.reconstruct_jpeg) {
    if (!output_name.empty() && codec != Codec::kJPG) {
      fprintf(stderr, "Error: --reconstruct_jpeg requires output format to be JPEG.\n");
      return 1;
    }
    if (args.pixels_to_jpeg || JpegQualityGiven(args, cmdline)) {
      fprintf(stderr,
              "Error: --pixels_to_jpeg and --jpeg_quality cannot be used with "
              "--reconstruct_jpeg.\n");
      return 1;
    }
    // This matters when there is no output name: the codec is still kUnknown, and
    // WantsReconstruction would turn it down. The conflicting options were refused above, so it
    // now returns true.
    codec = Codec::kJPG;
  }

  SpeedStats stats;
  // Only a count of 0 or more is cast; -1 as size_t would become a huge number of threads.
  const size_t num_worker_threads = args.num_threads >= 0
                                        ? static_cast<size_t>(args.num_threads)
                                        : JxlThreadParallelRunnerDefaultNumWorkerThreads();
  const JxlThreadParallelRunnerPtr runner =
      JxlThreadParallelRunnerMake(/*memory_manager=*/nullptr, num_worker_threads);

  DecodeRun run{args,      cmdline,  input,
                output_name, extension, JxlThreadParallelRunner,
                runner.get(), &stats};
  // Stays true unless the JPEG was rebuilt; kPixelsInstead sends the same run on to
  // DecodeToPixels.
  bool pixels = true;
  if (WantsReconstruction(args, cmdline, codec)) {
    const RouteResult result = ReconstructJpeg(run);
    if (result == RouteResult::kFailed) return 1;
    pixels = result == RouteResult::kPixelsInstead;
  }
  if (pixels && !DecodeToPixels(run)) return 1;

  if (!args.quiet) stats.Print(num_worker_threads);
  return 0;
}

}  // namespace
}  // namespace jpegxl::tools

int main(int argc, char** argv) {
  // Comes before anything is opened: a file opened while descriptor 1 is closed would get that
  // number and receive the printed text.
  lumra::FillClosedStandardDescriptors();
  lumra::CheckStandardOutputAtExit("zelldec", 1);
  return jpegxl::tools::Run(argc, argv);
}
