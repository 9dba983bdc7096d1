/*
 * Describes the coming encode on standard error from the settled options and the image metadata.
 * PrintMode takes its wording from ModeFromArgs and DistanceFromArgs, which both test
 * lossless_jpeg first so that their texts agree. The options must be final before the call, since
 * flag processing can still change the distance and lossless_jpeg.
 */
#include "jxl/zellenc/mode_report.h"

#include <cstdio>

namespace jpegxl::tools {

bool IsJPG(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

std::string ModeFromArgs(const CompressArgs& args) {
  if (args.lossless_jpeg != 0) return "JPEG";
  // Distance 0 is reported as Modular even when the modular flag is off.
  if (args.distance == 0 || args.modular == jxl::Override::kOn) return "Modular";
  return "VarDCT";
}

std::string DistanceFromArgs(const CompressArgs& args) {
  if (args.lossless_jpeg != 0) return "lossless transcode";
  if (args.distance == 0) return "lossless";
  // The distance has no upper bound (1e38 parses), so the text is bounded by the buffer.
  char text[100];
  // Distance 1 gives d1.000; 1e38 needs 44 characters and still fits.
  snprintf(text, sizeof text, "d%.3f", args.distance);
  return text;
}

void PrintMode(const jxl::extras::PackedPixelFile& ppf, double decode_mps, uint64_t input_size,
               const CompressArgs& args, const CommandLineParser& parser) {
  const std::string mode = ModeFromArgs(args);
  const std::string distance = DistanceFromArgs(args);
  if (args.lossless_jpeg != 0) {
    parser.VerbosePrintf(1, "Read JPEG image with %llu bytes.\n",
                         static_cast<unsigned long long>(input_size));
  } else if (input_size != 0) {
    parser.VerbosePrintf(1, "Read %llux%llu image, %llu bytes, %.1f MP/s\n",
                         static_cast<unsigned long long>(ppf.info.xsize),
                         static_cast<unsigned long long>(ppf.info.ysize),
                         static_cast<unsigned long long>(input_size), decode_mps);
  }
  const bool container = args.container == jxl::Override::kOn;
  // The line stays open until the closing bracket below, so nothing else should be printed in
  // between.
  parser.VerbosePrintf(0, "Encoding [%s%s, %s, effort: %llu", container ? "Container | " : "",
                       mode.c_str(), distance.c_str(),
                       static_cast<unsigned long long>(args.effort));
  // Metadata sizes are listed only for container output, and empty blobs are skipped.
  if (container) {
    if (args.lossless_jpeg != 0 && args.allow_jpeg_reconstruction != 0) {
      parser.VerbosePrintf(0, " | JPEG reconstruction data");
    }
    // The cast matches the %llu format, which size_t need not do.
    const auto size = [](const std::vector<uint8_t>& blob) {
      return static_cast<unsigned long long>(blob.size());
    };
    if (!ppf.metadata.exif.empty()) parser.VerbosePrintf(0, " | %llu-byte Exif", size(ppf.metadata.exif));
    if (!ppf.metadata.xmp.empty()) parser.VerbosePrintf(0, " | %llu-byte XMP", size(ppf.metadata.xmp));
    if (!ppf.metadata.jumbf.empty()) {
      parser.VerbosePrintf(0, " | %llu-byte JUMBF", size(ppf.metadata.jumbf));
    }
  }
  parser.VerbosePrintf(0, "]\n");
}

}  // namespace jpegxl::tools
