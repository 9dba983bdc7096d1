/*
 * Checks the file names and settles the output format, sets up a decoder, then hands it to
 * DecodeAndWrite, which opens and parses the input, reports on it and walks through the requested
 * frames. The decoder owns a single image that each step borrows, so a frame has to be prepared
 * and written before the next one is decoded. A failing step returns false up to ovodecRun, which
 * prints the decoder's diagnostics and gives exit status 1.
 */
#include "avif/ovodec/decode_run.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "avif/io/cpu_count.h"
#include "avif/io/dump.h"
#include "avif/io/file_format.h"
#include "avif/io/owned_rwdata.h"
#include "avif/io/read_image.h"
#include "avif/ovodec/frame_names.h"
#include "avif/ovodec/help.h"
#include "avif/ovodec/write_output.h"
#include "common/report_stream.h"

namespace {

// Frees the decoder on every return from ovodecRun, and with it `decoder->image`, which the code
// here only borrows.
struct DecoderDeleter {
  void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};
using DecoderPtr = std::unique_ptr<avifDecoder, DecoderDeleter>;

const char* Plural(long long count) { return count == 1 ? "" : "s"; }

void PrintDecodedFrame(const avifDecoder* decoder) {
  const avifImageTiming& timing = decoder->imageTiming;
  printf("   * Decoded frame [%d] [pts %2.2f (%llu timescales)] [duration %2.2f (%llu timescales)] "
         "[%ux%u]\n",
         decoder->imageIndex, timing.pts, static_cast<unsigned long long>(timing.ptsInTimescales),
         timing.duration, static_cast<unsigned long long>(timing.durationInTimescales),
         decoder->image->width, decoder->image->height);
}

// The clean aperture, ICC override and ICC removal of the writing mode. False on failure.
bool PrepareFrameForWriting(const ovodecOptions& options, const avifRWData& icc,
                            avifImage* image) {
  if (image->transformFlags & AVIF_TRANSFORM_CLAP) {
    avifCropRect cropRect;
    avifDiagnostics diag;
    if (!avifCropRectFromCleanApertureBox(&cropRect, &image->clap, image->width, image->height,
                                          &diag)) {
      // The writers decide what to do with the box; the frame is written all the same.
      fprintf(stderr, "Warning: Invalid Clean Aperture values\n");
    }
  }
  // Removal comes before replacement, so with both options the profile from the --icc file is what
  // remains.
  if (options.ignoreICC && image->icc.size != 0) {
    printf("[--ignore-icc] Discarding ICC profile.\n");
    // Setting an empty profile is how the library removes one; it cannot fail.
    (void)avifImageSetProfileICC(image, nullptr, 0);
  }
  if (options.iccFilename != nullptr) {
    printf("[--icc] Setting ICC profile: %s\n", options.iccFilename);
    // The library copies the bytes, so the same buffer serves every frame of the loop.
    const avifResult result = avifImageSetProfileICC(image, icc.data, icc.size);
    if (result != AVIF_RESULT_OK) {
      fprintf(stderr, "ERROR: Failed to set ICC: %s\n", avifResultToString(result));
      return false;
    }
  }
  return true;
}

bool WriteFrame(const ovodecOptions& options, avifFileFormat format, const char* filename,
                avifImage* image) {
  return avifWriteToFile(format, filename, image, options.rawColor, options.jpegQuality,
                         options.pngCompressLevel, options.depth, options.upsampling);
}

// Everything after the decoder exists; false on failure (the caller adds the diagnostics).
bool DecodeAndWrite(const ovodecOptions& options, avifFileFormat outputFormat,
                    avifDecoder* decoder) {
  if (avifDecoderSetIOFile(decoder, options.inputFilename) != AVIF_RESULT_OK) {
    fprintf(stderr, "Cannot open file for read: %s\n", options.inputFilename);
    return false;
  }
  // Reads the container only: it fills the counts and timing printed below, and has to succeed
  // before a frame can be requested.
  const avifResult parseResult = avifDecoderParse(decoder);
  if (parseResult != AVIF_RESULT_OK) {
    fprintf(stderr, "ERROR: Failed to parse image: %s\n", avifResultToString(parseResult));
    return false;
  }

  printf("Image decoded: %s\n", options.inputFilename);
  avifContainerDump(decoder);
  printf(" * %llu timescales per second, %2.2f seconds (%llu timescales), %d frame%s\n",
         static_cast<unsigned long long>(decoder->timescale), decoder->duration,
         static_cast<unsigned long long>(decoder->durationInTimescales), decoder->imageCount,
         Plural(decoder->imageCount));
  if (decoder->imageCount <= 1) {
    printf(" * Frame:\n");
  } else {
    // The layers of a progressive image count as frames too, so a count above 1 doesn't by itself
    // mean a sequence.
    printf(" * %s Frames: (%u expected frames)\n",
           decoder->progressiveState != AVIF_PROGRESSIVE_STATE_UNAVAILABLE ? "Progressive Image"
                                                                          : "Image Sequence",
           static_cast<unsigned>(decoder->imageCount));
  }

  avifOwnedRWData icc;
  // Read once ahead of the loop, so a bad profile file stops the run before any frame has been
  // decoded or written.
  if (options.iccFilename != nullptr && !avifReadEntireFile(options.iccFilename, icc.get())) {
    fprintf(stderr, "ERROR: Unable to read ICC: %s\n", options.iccFilename);
    return false;
  }

  // frameIndex defaults to 0, so it alone can't tell a default from --index 0: a plain --info goes
  // through all frames, --info --index 0 only the first, and -1 means all in both modes.
  const bool allFrames = options.frameIndex == -1 || (options.infoOnly && !options.frameIndexGiven);
  const char* word = decoder->imageCount > 1 ? "frame" : "image";
  for (;;) {
    const avifResult result = allFrames ? avifDecoderNextImage(decoder)
                                        : avifDecoderNthImage(decoder, options.frameIndex);
    // Running out of frames is how the all-frames loop ends in success, but it is a failure for a
    // single request, such as index 5 in a file of 3 frames.
    if (result == AVIF_RESULT_NO_IMAGES_REMAINING) {
      if (allFrames) return true;
      fprintf(stderr,
              "ERROR: Frame at index %d requested but the file does not contain enough frames "
              "(signalled frame count: %d)\n",
              options.frameIndex, decoder->imageCount);
      return false;
    }
    if (result != AVIF_RESULT_OK) {
      fprintf(stderr, "ERROR: Failed to decode %s: %s\n", word, avifResultToString(result));
      return false;
    }
    PrintDecodedFrame(decoder);

    // Info mode decodes the pictures as well, so damaged frame data is reported as an error; it
    // leaves before the ICC options and the writers come in.
    if (options.infoOnly) {
      if (allFrames) continue;
      return true;
    }
    if (!PrepareFrameForWriting(options, *icc, decoder->image)) return false;

    if (allFrames) {
      const std::optional<std::string> name =
          ovodecFrameFilename(options.outputFilename, decoder->imageIndex);
      if (!name) {
        fprintf(stderr, "ERROR: Unable to generate output filename\n");
        return false;
      }
      if (!WriteFrame(options, outputFormat, name->c_str(), decoder->image)) return false;
      continue;
    }

    if (!WriteFrame(options, outputFormat, options.outputFilename, decoder->image)) return false;
    // Only a frame picked by default gets this hint. The file is already written, so the exit
    // status doesn't change.
    if (decoder->imageCount > 1 && !options.frameIndexGiven) {
      fprintf(stderr,
              "INFO: Decoded the first frame of an image sequence with %d frames. To output all "
              "frames, use --index all. To silence this message, use --index 0.\n",
              decoder->imageCount);
    }
    return true;
  }
}

}  // namespace

int ovodecRun(ovodecOptions options) {
  if (options.jobs == -1) options.jobs = avifQueryCPUCount();
  if (options.inputFilename == nullptr) {
    syntax();
    return 1;
  }

  // Stays unknown in info mode, where DecodeAndWrite returns before it could be used.
  avifFileFormat outputFormat = AVIF_FILE_FORMAT_UNKNOWN;
  if (options.infoOnly) {
    if (options.outputFilename != nullptr) {
      fprintf(stderr,
              "ERROR: info requested (-i or --info) but output filename also provided (%s)\n",
              options.outputFilename);
      syntax();
      return 1;
    }
  } else {
    if (options.outputFilename == nullptr) {
      fprintf(stderr, "Missing output filename\n");
      syntax();
      return 1;
    }
    // An existing output file is judged by its content, a new one by its extension.
    outputFormat = avifGuessFileFormat(options.outputFilename);
    if (outputFormat == AVIF_FILE_FORMAT_UNKNOWN) {
      fprintf(stderr, "Cannot determine output file extension: %s\n", options.outputFilename);
      return 1;
    }
  }
  lumra::KeepReportsOutOfOutputs({options.outputFilename});

  // Null when no available codec can decode with this choice; %s must not get a null pointer,
  // hence "none" in the message.
  const char* codecName = avifCodecName(options.codecChoice, AVIF_CODEC_FLAG_CAN_DECODE);
  printf("Decoding with codec '%s' (%d worker thread%s), please wait...\n",
         codecName ? codecName : "none", options.jobs, Plural(options.jobs));

  DecoderPtr decoder(avifDecoderCreate());
  if (!decoder) {
    fprintf(stderr, "Memory allocation failure\n");
    return 1;
  }
  // These settings go in before DecodeAndWrite, because parsing already applies the limits,
  // strictness and content selection.
  decoder->maxThreads = options.jobs;
  decoder->codecChoice = options.codecChoice;
  decoder->imageSizeLimit = options.imageSizeLimit;
  decoder->imageDimensionLimit = options.imageDimensionLimit;
  decoder->strictFlags = options.strictFlags;
  decoder->allowProgressive = options.allowProgressive ? AVIF_TRUE : AVIF_FALSE;
  decoder->imageContentToDecode = AVIF_IMAGE_CONTENT_COLOR_AND_ALPHA;
  if (options.infoOnly) {
    // Added to colour and alpha so that the report can cover gain maps and sample transforms; when
    // writing, only sample transforms can be added, and only on request.
    decoder->imageContentToDecode |= AVIF_IMAGE_CONTENT_GAIN_MAP | AVIF_IMAGE_CONTENT_SAMPLE_TRANSFORMS;
  }
  if (options.sampleTransforms) decoder->imageContentToDecode |= AVIF_IMAGE_CONTENT_SAMPLE_TRANSFORMS;

  // The diagnostics live inside the decoder, so they have to be printed before it is destroyed on
  // return.
  if (!DecodeAndWrite(options, outputFormat, decoder.get())) {
    avifDumpDiagnostics(&decoder->diag);
    return 1;
  }
  return 0;
}
