// ovoenc: encodes JPEG, PNG and Y4M input into an AVIF file.
#include <cstdio>
#include <vector>

#include "avif/ovoenc/command_line.h"
#include "avif/ovoenc/encode_pass.h"
#include "avif/ovoenc/input_queue.h"
#include "avif/ovoenc/prepare_image.h"
#include "avif/ovoenc/settings.h"
#include "avif/ovoenc/settings_check.h"
#include "avif/ovoenc/target_size.h"
#include "avif/ovoenc/write_avif.h"
#include "common/report_stream.h"
#include "common/standard_descriptors.h"
#include "common/standard_output.h"

namespace {

// Callers test for kContinue first; passed here it would give 1, like a failure.
int ExitStatus(avifRunOutcome outcome) { return outcome == avifRunOutcome::kSuccess ? 0 : 1; }

void PrintSummary(const avifSettings& s, size_t inputCount, const avifEncodedSizes& sizes) {
  printf("Encoded successfully.\n");
  printf(" * Color total size: %zu bytes\n", static_cast<size_t>(sizes.color));
  printf(" * Alpha total size: %zu bytes\n", static_cast<size_t>(sizes.alpha));
  // Grids and layered images can also have several inputs, but those are not frames that repeat.
  const bool imageSequence = !s.gridEnabled && s.layers == 1 && inputCount > 1;
  if (imageSequence) {
    if (s.repetitionCount == AVIF_REPETITION_COUNT_INFINITE) {
      printf(" * Repetition Count: Infinite\n");
    } else {
      printf(" * Repetition Count: %d\n", s.repetitionCount);
    }
  }
}

int Run(int argc, char** argv) {
  avifSettings settings;
  std::vector<avifInputFile> inputs;
  avifInputFileSettings pending;
  avifRunOutcome outcome = avifParseCommandLine(argc, argv, &settings, &inputs, &pending);
  if (outcome != avifRunOutcome::kContinue) return ExitStatus(outcome);
  // Has to run before avifInput is built: the output name may still be among the inputs, and
  // avifInput keeps a reference to this vector.
  outcome = avifFinalizeSettings(&settings, &inputs, pending);
  if (outcome != avifRunOutcome::kContinue) return ExitStatus(outcome);
  // The output name is settled only by the step above.
  lumra::KeepReportsOutOfOutputs({settings.outputFilename});

  // The prepared images may view the input cache's planes, so they go first.
  avifInput input(inputs, settings);
  avifPreparedImages prepared;
  if (!avifPrepareImages(&settings, &input, &prepared)) return 1;

  // The file pointer starts as null, so this relies on avifPrepareImages having succeeded.
  const avifInputFile& firstFile = *prepared.firstInfo.file;
  avifOwnedRWData output;
  avifEncodedSizes sizes;
  // The search takes the settings by pointer because it forces qualities in them; the
  // fixed-quality pass only reads them.
  const bool encoded =
      settings.targetSize >= 0
          ? avifEncodeWithTargetSize(&settings, &input, firstFile, prepared.firstImage.get(),
                                     prepared.gridCells, &output, &sizes)
          : avifEncodeImagesFixedQuality(settings, &input, firstFile, prepared.firstImage.get(),
                                         prepared.gridCells, &output, &sizes);
  if (!encoded) return 1;

  PrintSummary(settings, inputs.size(), sizes);
  // The encode is held in memory and written only once complete. A failed write still gives exit
  // status 1 although the summary was printed.
  return avifWriteOutputFile(settings.outputFilename, *output, settings.noOverwrite) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Goes before anything is opened: a new file takes the lowest free descriptor, so with standard
  // output closed it could become descriptor 1 and receive the printed text.
  lumra::FillClosedStandardDescriptors();
  lumra::CheckStandardOutputAtExit("ovoenc", 1);
  return Run(argc, argv);
}
