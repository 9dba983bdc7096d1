// ovodec: decodes an AVIF file into PNG, JPEG or Y4M (one frame, or every frame into numbered
// files), or prints what it holds.
#include "avif/ovodec/decode_run.h"
#include "avif/ovodec/options.h"
#include "common/standard_descriptors.h"
#include "common/standard_output.h"

int main(int argc, char** argv) {
  lumra::FillClosedStandardDescriptors();
  lumra::CheckStandardOutputAtExit("ovodec", 1);
  ovodecOptions options;
  switch (ovodecParseOptions(argc, argv, &options)) {
    case ovodecParseOutcome::kExitOK:
      return 0;
    case ovodecParseOutcome::kExitFail:
      return 1;
    case ovodecParseOutcome::kRun:
      break;
  }
  return ovodecRun(options);
}
