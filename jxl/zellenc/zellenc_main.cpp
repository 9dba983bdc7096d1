// zellenc: encodes one image file into JPEG XL; JPEG input is transcoded losslessly by default.
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>
#include <jxl/thread_parallel_runner_cxx.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/standard_descriptors.h"
#include "common/standard_output.h"
#include "jxl/extras/codec.h"
#include "jxl/extras/dec/pnm.h"
#include "jxl/extras/packed_image.h"
#include "jxl/tools/cmdline.h"
#include "jxl/tools/codec_config.h"
#include "jxl/tools/file_io.h"
#include "jxl/tools/speed_stats.h"
#include "jxl/zellenc/compress_args.h"
#include "jxl/zellenc/compress_params.h"
#include "jxl/zellenc/encode_jxl.h"
#include "jxl/zellenc/exif_tiff.h"
#include "jxl/zellenc/flag_processing.h"
#include "jxl/zellenc/library_support.h"
#include "jxl/zellenc/mode_report.h"
#include "jxl/zellenc/output_processor.h"
#include "jxl/zellenc/output_route.h"
#include "jxl/zellenc/strip_alpha.h"

namespace jpegxl::tools {
namespace {

using jxl::extras::Codec;
using jxl::extras::JXLCompressParams;
using jxl::extras::PackedPixelFile;

// Encodes one image into JPEG XL along one of two paths: the bytes of a JPEG file go to the
// encoder as they are, while other input is first turned into a PackedPixelFile. ProcessFlags
// adjusts both args and params, so the container, alpha and output decisions wait until its last
// call. The result either streams to the file through JxlOutputProcessor or collects in a vector
// that is written at the end. Exit ends the process without running the destructors of Run's
// locals, so a partly streamed output must be discarded before calling it.
[[noreturn]] void Exit(const char* message) {
  fputs(message, stderr);
  exit(EXIT_FAILURE);
}

bool HasMetadata(const jxl::extras::PackedMetadata& metadata) {
  return !metadata.exif.empty() || !metadata.xmp.empty() || !metadata.jhgm.empty() ||
         !metadata.jumbf.empty() || !metadata.iptc.empty();
}

// Metadata or JPEG reconstruction data need the container; an explicit --container=0 drops them.
void DecideContainer(const CommandLineParser& parser, CompressArgs* args, PackedPixelFile* ppf,
                     JXLCompressParams* params) {
  // Input that is not transcoded has lossless_jpeg at 0 by now, so reconstruction data counts only
  // for a transcode. A decoded image without metadata therefore returns below and keeps its
  // container setting.
  const bool needs_container =
      HasMetadata(ppf->metadata) ||
      (args->lossless_jpeg != 0 && args->allow_jpeg_reconstruction != 0);
  if (!needs_container) return;
  if (args->container == jxl::Override::kDefault) {
    args->container = jxl::Override::kOn;
  } else if (args->container == jxl::Override::kOff) {
    parser.VerbosePrintf(1, "Stripping all metadata due to explicit container=0\n");
    ppf->metadata = jxl::extras::PackedMetadata();
    args->allow_jpeg_reconstruction = 0;
    // ProcessFlags has already filled params, and the encoder never sees args, so the change has
    // to be made here as well.
    params->jpeg_store_metadata = false;
  }
}

void PrintReport(const CommandLineParser& parser, const CompressArgs& args,
                 const PackedPixelFile& ppf, bool transcoding, uint64_t size, uint64_t pixels) {
  // The unit changes at 100000: 99999 prints as "99999 bytes" and 100000 as "100.0 kB", a kB being
  // 1000 bytes.
  if (size <= 99999) {
    parser.VerbosePrintf(0, "Compressed to %llu bytes ", static_cast<unsigned long long>(size));
  } else {
    parser.VerbosePrintf(0, "Compressed to %.1f kB ", size * 0.001);
  }
  if (args.container == jxl::Override::kOn) parser.VerbosePrintf(0, "including container ");
  // A transcode decodes no pixels, so there is no bit rate to report.
  if (transcoding) {
    parser.VerbosePrintf(0, "\n");
    return;
  }
  const size_t frames =
      !ppf.chunked_frames.empty() ? ppf.chunked_frames.size() : ppf.frames.size();
  // The pixel count is that of one frame: 250000 bytes for two frames of 1000x1000 give 250000 * 8
  // / 1000000 / 2 = 1.000 bpp/frame. A zero count prints 0.000 instead of dividing.
  const double bpp = pixels != 0 && frames != 0 ? size * 8.0 / pixels / frames : 0.0;
  parser.VerbosePrintf(0, "(%.3f bpp%s).\n", bpp, frames != 1 ? "/frame" : "");
}

int Run(int argc, char** argv) {
  const std::string banner = CodecConfigString(JxlEncoderVersion());
  CompressArgs args;
  CommandLineParser parser;
  args.AddCommandLineOptions(&parser);
  if (!parser.Parse(argc, argv)) {
    fprintf(stderr, "Use '%s -h' for more information\n", argc > 0 ? argv[0] : "zellenc");
    return EXIT_FAILURE;
  }
  if (args.version) {
    printf("zellenc %s\n", banner.c_str());
    return EXIT_SUCCESS;
  }
  if (!args.quiet) fprintf(stderr, "JPEG XL encoder %s\n", banner.c_str());
  if (parser.help || args.input == nullptr) {
    parser.PrintHelp();
    return EXIT_SUCCESS;
  }
  const bool write_output = args.output != nullptr && !args.disable_output;
  if (args.output == nullptr && !args.disable_output) {
    Exit("No output file specified and --disable_output flag not passed.\n");
  }
  if (args.output != nullptr && args.disable_output && !args.quiet) {
    fprintf(stderr, "Encoding will be performed, but the result will be discarded.\n");
  }

  JXLCompressParams params;
  // The streaming decoder hands the encoder pointers into its mapping, so it outlives `ppf`.
  std::optional<jxl::extras::ChunkedPNMDecoder> streaming_decoder;
  PackedPixelFile ppf;
  const jxl::extras::ColorHints& hints = args.color_hints_proxy.target;
  Codec codec = Codec::kUnknown;
  std::vector<uint8_t> input_bytes;
  uint64_t input_size = 0;  // input_bytes is released once the pixels are decoded
  const std::vector<uint8_t>* jpeg_bytes = nullptr;
  uint64_t pixels = 0;
  double decode_mps = 0;

  if (args.streaming_input) {
    // A failed Init leaves streaming_decoder empty, and the block after this one then reads the
    // file whole. Once Init has succeeded there is no such fallback: bad color hints end the run.
    auto decoder = jxl::extras::ChunkedPNMDecoder::Init(args.input);
    if (decoder.ok()) {
      streaming_decoder.emplace(std::move(decoder).value_());
      if (!streaming_decoder->InitializePPF(hints, &ppf)) {
        Exit("Failed to initialize decoding with the given color hints\n");
      }
      codec = Codec::kPNM;
      args.lossless_jpeg = 0;
      pixels = uint64_t{ppf.info.xsize} * ppf.info.ysize;
    } else {
      fprintf(stderr, "Warning PPM/PGM streaming decoding failed, trying non-streaming mode.\n");
    }
  }

  if (!streaming_decoder) {
    if (!ReadWholeFile(args.input, &input_bytes)) Exit("Reading image data failed.\n");
    input_size = input_bytes.size();
    if (!IsJPG(input_bytes)) args.lossless_jpeg = 0;
    // This pass has to precede the test of lossless_jpeg, which it may change. It also stops on a
    // bad option before time is spent on decoding. The later pass knows the codec and the image,
    // and appends to the same params.
    ProcessFlags(codec, ppf, nullptr, parser, &args, &params);
    if (args.lossless_jpeg == 0) {
      const double start = jxl::Now();
      if (!jxl::extras::DecodeBytes(jxl::Bytes(input_bytes), hints, &ppf, nullptr, &codec, nullptr,
                                    /*coalescing=*/false)) {
        Exit("Getting pixel data failed.\n");
      }
      const double elapsed = jxl::Now() - start;
      if (ppf.frames.empty()) Exit("No frames on input file.\n");
      pixels = uint64_t{ppf.info.xsize} * ppf.info.ysize;
      // Millions of samples per second: 1000x1000 pixels with 3 channels in 0.5 s give 6. An
      // elapsed time of 0 leaves the rate at 0.
      if (elapsed > 0) decode_mps = pixels * ppf.info.num_color_channels * 1e-6 / elapsed;
      // The pixels now live in ppf: the file's bytes would only add to the encoder's peak memory.
      std::vector<uint8_t>().swap(input_bytes);
    } else {
      if (!parser.OptionAt(args.lossless_jpeg_option_id)->matched()) {
        fprintf(stderr,
                "Note: Implicit-default for JPEG is lossless-transcoding. To silence this "
                "message, set --lossless_jpeg=(1|0).\n");
      }
      if (args.allow_jpeg_reconstruction != 0) {
        // An empty value is a request to strip that key, as "strip=exif" is stored. Leaving the
        // metadata out conflicts with byte-exact reconstruction, so it is refused, except for
        // jumbf.
        for (const auto& hint : hints) {
          if (!hint.value.empty() || hint.key == "jumbf") continue;
          fprintf(stderr,
                  "Cannot strip %s metadata, try setting --allow_jpeg_reconstruction=0. Note "
                  "that with that setting byte exact reconstruction of the JPEG file won't be "
                  "possible.\n",
                  hint.key.c_str());
          exit(EXIT_FAILURE);
        }
      }
      // Only a pointer is kept, so input_bytes must stay unchanged until the last repetition is
      // encoded.
      jpeg_bytes = &input_bytes;
    }
  }

  // The only pass for streamed input, and the second for input that was read whole.
  ProcessFlags(codec, ppf, jpeg_bytes, parser, &args, &params);
  if (!args.quiet) PrintMode(ppf, decode_mps, input_size, args, parser);

  // Read before DecideContainer, which may erase the Exif blob: with --container=0 the metadata
  // goes but the image keeps its orientation.
  if (const auto orientation = jxl::extras::ExifOrientation(ppf.metadata.exif)) {
    ppf.info.orientation = static_cast<JxlOrientation>(*orientation);
  }
  DecideContainer(parser, &args, &ppf, &params);
  if constexpr (!jxl::extras::kEncoderHasSettings40To42) {
    if (jpeg_bytes == nullptr && !jxl::extras::StripAlpha(params.strip_alpha, &ppf)) {
      Exit("Stripping the alpha channel failed.\n");
    }
  }

  const size_t num_worker_threads =
      args.num_threads >= 0 ? static_cast<size_t>(args.num_threads)
                            : JxlThreadParallelRunnerDefaultNumWorkerThreads();
  JxlThreadParallelRunnerPtr runner = JxlThreadParallelRunnerMake(nullptr, num_worker_threads);
  if (runner == nullptr) {
    fprintf(stderr, "Could not create %zu worker threads.\n", num_worker_threads);
    return EXIT_FAILURE;
  }
  params.runner = JxlThreadParallelRunner;
  // A borrowed pointer: runner must live until the encode loop is done.
  params.runner_opaque = runner.get();
  if constexpr (jxl::extras::kEncoderHasSettings40To42) {
    params.AddOption(jxl::extras::kSettingOutputMode, args.output_mode);
  }

  // Without the output-mode setting, mode 0 (buffer everything) is served by not streaming.
  const bool stream_output =
      args.streaming_output && (jxl::extras::kEncoderHasSettings40To42 || args.output_mode != 0);
  JxlOutputProcessor output_processor;
  // Opening the file first makes a bad path fail before any encoding. The in-memory route opens
  // its file only after a successful encode.
  if (stream_output && write_output && !output_processor.SetOutputPath(args.output)) {
    fprintf(stderr, "Could not open %s for writing\nError: %s", args.output, strerror(errno));
    return EXIT_FAILURE;
  }
  OutputRoute route;
  if (!ChooseOutputRoute(stream_output, args.output_mode, output_processor.has_output(),
                         output_processor.seekable(), &route)) {
    return EXIT_FAILURE;
  }
  // When this is skipped the callbacks stay null and EncodeImageJXL needs a vector to fill. The
  // choice between nullptr and &compressed in the loop must therefore follow the same flag.
  if (route.streamed) params.output_processor = output_processor.GetOutputProcessor(route.offer_seek);
  // Without seeking the output cannot be rewound: only the last repetition reaches it.
  const bool rewindable = !output_processor.has_output() || output_processor.seekable();

  std::vector<uint8_t> compressed;
  SpeedStats stats;
  for (uint64_t r = 0; r < args.num_reps; ++r) {
    // For a pipe and 3 repetitions, r = 0 and r = 1 are discarded and r = 2 is written, since 2 +
    // 1 == 3.
    if (route.streamed) output_processor.BeginRepetition(rewindable || r + 1 == args.num_reps);
    const double start = jxl::Now();
    const bool encoded =
        jxl::extras::EncodeImageJXL(params, ppf, jpeg_bytes, route.streamed ? nullptr : &compressed);
    // Tested before the encoder's own result, because a failed write also stops the encoder and
    // would otherwise be reported as an encoding failure.
    if (route.streamed && output_processor.failed()) {
      output_processor.Discard();
      Exit("Could not write jxl file.\n");
    }
    if (!encoded) {
      output_processor.Discard();  // a partly streamed file is no JPEG XL file
      Exit("EncodeImageJXL() failed.\n");
    }
    // The time covers encoding, and file writes when streaming, but not reading or decoding the
    // input.
    stats.NotifyElapsed(jxl::Now() - start);
    stats.RecordImageSize(ppf.info.xsize, ppf.info.ysize);
  }
  // A streamed run leaves compressed empty, so its size comes from the last position the encoder
  // declared final.
  const uint64_t compressed_size =
      route.streamed ? output_processor.finalized_position() : compressed.size();

  if (route.streamed) {
    // Buffered bytes may fail to reach the file as late as the flush, so success is known only
    // after Close.
    if (!output_processor.Close()) Exit("Could not write jxl file.\n");
  } else if (write_output) {
    if (!WriteFile(args.output, compressed)) Exit("Could not write jxl file.\n");
  }

  if (args.quiet) return EXIT_SUCCESS;
  PrintReport(parser, args, ppf, jpeg_bytes != nullptr, compressed_size, pixels);
  if (jpeg_bytes != nullptr) return EXIT_SUCCESS;
  if (!stats.Print(num_worker_threads)) {
    fprintf(stderr, "JPEGXL_TOOLS_CHECK: %s\n", "stats.Print(num_worker_threads)");
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

}  // namespace
}  // namespace jpegxl::tools

int main(int argc, char** argv) {
  // Has to run before Run opens files, since a new file takes the lowest free descriptor, even
  // that of a closed standard stream.
  lumra::FillClosedStandardDescriptors();
  lumra::CheckStandardOutputAtExit("zellenc", 1);
  return jpegxl::tools::Run(argc, argv);
}
