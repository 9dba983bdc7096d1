/*
 * Decodes the input to pixels, optionally blends alpha over a background, and encodes the result
 * into the requested files. DecodeToPixels picks the writer first, because the pixel formats it
 * accepts and its CMYK support shape the decoder's parameters. The decode loop runs once per
 * repetition, and the last image goes on to blending, encoding and WriteOutputs. With no output
 * name there is no writer, and the work ends after decoding.
 */
#include <cstdio>
#include <memory>

#include "jxl/extras/dec/jxl.h"
#include "jxl/extras/enc/alpha_blend.h"
#include "jxl/extras/enc/encode.h"
#include "jxl/tools/file_io.h"
#include "jxl/zelldec/background.h"
#include "jxl/zelldec/decode_run.h"
#include "jxl/zelldec/decode_settings.h"
#include "jxl/zelldec/output_naming.h"

namespace jpegxl::tools {

namespace {

using jxl::extras::EncodedImage;
using jxl::extras::Encoder;
using jxl::extras::PackedPixelFile;

// The writer the extension names; null after printing why there is none.
std::unique_ptr<Encoder> ChooseWriter(const std::string& extension) {
  std::unique_ptr<Encoder> writer = Encoder::FromExtension(extension);
  if (writer != nullptr) return writer;
  if (!extension.empty()) {
    fprintf(stderr, "can't decode to the file extension '%s'.\n", extension.c_str());
  } else {
    fprintf(stderr, "couldn't detect output format, consider using --output_format.\n");
  }
  return nullptr;
}

bool WriteSideOutput(const std::string& path, const std::vector<uint8_t>& bytes) {
  // An unrequested file and an image without that data both count as success, so asking for an ICC
  // profile the image lacks leaves no file and no error.
  if (path.empty() || bytes.empty()) return true;
  return WriteFile(path, bytes);
}

// Writes the main image and, as asked, every frame and extra channel, then the side outputs.
bool WriteOutputs(const DecodeRun& run, const PackedPixelFile& ppf, const EncodedImage& encoded) {
  const DecompressArgs& args = run.args;
  const OutputCounts counts =
      CountOutputs(encoded, args.output_extra_channels, args.output_frames || !args.coalescing);
  // This has to precede the loops, which index both lists by the counts without further bounds
  // checks.
  if (!HasEveryBitstream(encoded, counts)) {
    fprintf(stderr, "Encode failed\n");
    return false;
  }
  const size_t n_channels = counts.channels;
  const size_t n_frames = counts.frames;
  for (size_t channel = 0; channel < n_channels; ++channel) {
    for (size_t frame = 0; frame < n_frames; ++frame) {
      const std::vector<uint8_t>& bytes =
          channel == 0 ? encoded.bitstreams[frame]
                       : encoded.extra_channel_bitstreams[channel - 1][frame];
      const std::string name = OutputFileName(run.output_name, run.extension, channel,
                                              n_channels, frame, n_frames);
      if (!WriteFile(name, bytes)) return false;
      if (!args.quiet) run.cmdline.VerbosePrintf(1, "Wrote output to %s\n", name.c_str());
    }
  }
  // The chain stops at the first failed write, leaving the later side outputs unwritten. The image
  // files already written stay in place.
  return WriteSideOutput(args.preview_out, encoded.preview_bitstream) &&
         WriteSideOutput(args.icc_out, ppf.icc) &&
         WriteSideOutput(args.orig_icc_out, ppf.orig_icc) &&
         WriteSideOutput(args.metadata_out, encoded.metadata);
}

}  // namespace

bool DecodeToPixels(const DecodeRun& run) {
  const DecompressArgs& args = run.args;
  std::unique_ptr<Encoder> writer;
  std::vector<JxlPixelFormat> accepted;
  bool accepts_cmyk = false;
  // An empty name means decoding for its own sake, so the float formats stand in for a writer's
  // list.
  if (run.output_name.empty()) {
    accepted = FloatOutputFormats();
  } else {
    writer = ChooseWriter(run.extension);
    if (writer == nullptr) return false;
    accepted = writer->AcceptedFormats();
    // The blend further down needs the alpha channel, which a writer without alpha formats would
    // not ask for. The added twins let the decoder deliver it.
    if (args.alpha_blend) accepted = WithAlphaTwins(accepted);
    accepts_cmyk = writer->AcceptsCmyk();
  }

  const jxl::extras::JXLDecompressParams params =
      PixelParams(args, accepted, accepts_cmyk, run.runner, run.runner_opaque);
  PackedPixelFile ppf;
  size_t decoded_bytes = 0;
  for (uint64_t rep = 0; rep < args.num_reps; ++rep) {
    // Decoding appends extra-channel entries and boxes to what the image holds, so every
    // repetition starts from an empty one.
    ppf = PackedPixelFile();
    // The clock starts after the image is reset and stops before the stats are updated, so only
    // the decoder call is timed.
    const double t0 = jxl::Now();
    if (!jxl::extras::DecodeImageJXL(run.input.data(), run.input.size(), params, &decoded_bytes,
                                     &ppf)) {
      fprintf(stderr, "DecompressJxlToPackedPixelFile failed\n");
      return false;
    }
    run.stats->NotifyElapsed(jxl::Now() - t0);
    run.stats->RecordImageSize(ppf.info.xsize, ppf.info.ysize);
  }
  if (!args.quiet) run.cmdline.VerbosePrintf(0, "Decoded to pixels.\n");
  if (args.print_read_bytes) {
    fprintf(stderr, "Decoded bytes: %llu\n", static_cast<unsigned long long>(decoded_bytes));
  }
  if (writer == nullptr) return true;

  // Blending works on the decoded image in place and therefore has to come before Encode. The
  // color text is parsed only here, so a bad value is reported after decoding, and not at all when
  // alpha_blend is off.
  if (args.alpha_blend) {
    float background[3];
    if (!ParseBackgroundColor(args.background, background)) {
      fprintf(stderr, "Invalid background color %s\n", args.background.c_str());
      return false;
    }
    if (!jxl::extras::AlphaBlend(&ppf, background)) {
      fprintf(stderr, "AlphaBlend failed\n");
      return false;
    }
  }

  writer->options["q"] = std::to_string(args.jpeg_quality);
  if (args.use_sjpeg) writer->options["jpeg_encoder"] = "sjpeg";
  if (!args.quiet) run.cmdline.VerbosePrintf(2, "Encoding decoded image\n");
  EncodedImage encoded;
  if (!writer->Encode(ppf, &encoded, /*pool=*/nullptr)) {
    fprintf(stderr, "Encode failed\n");
    return false;
  }
  return WriteOutputs(run, ppf, encoded);
}

}  // namespace jpegxl::tools
