// zellinfo: prints what JPEG XL files hold (basic information, colour encoding, frames, container
// boxes) without decoding their pixels.
#include <cstdio>
#include <cstring>

#include "common/standard_descriptors.h"
#include "common/standard_output.h"
#include "jxl/zellinfo/file_report.h"

namespace {

void PrintUsage(const char* program) {
  fprintf(stderr,
          "Usage: %s [-v] [-h] INPUT\n"
          "  INPUT                  input JPEG XL image filename(s)\n"
          "  -v (or --verbose)      more verbose output\n"
          "  -h (or --help or -?)   this help)\n",
          program);
}

bool IsVerboseFlag(const char* arg) {
  return std::strcmp(arg, "-v") == 0 || std::strcmp(arg, "--verbose") == 0;
}

bool IsHelpFlag(const char* arg) {
  return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
         std::strcmp(arg, "-?") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  lumra::FillClosedStandardDescriptors();
  lumra::CheckStandardOutputAtExit("zellinfo", 255);
  if (argc < 2) {
    PrintUsage(argc > 0 ? argv[0] : "zellinfo");
    return 2;
  }

  int verbose = 0;
  for (int i = 1; i < argc; ++i) {
    if (IsVerboseFlag(argv[i])) {
      verbose = 1;
    } else if (IsHelpFlag(argv[i])) {
      PrintUsage(argv[0]);
      return 0;
    }
  }

  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const char* name = argv[i];
    if (IsVerboseFlag(name) || IsHelpFlag(name)) continue;
    // Every other argument names a file, a leading dash included: there is no stdin alias.
    FILE* file = fopen(name, "rb");
    if (file == nullptr) {
      fprintf(stderr, "Failed to read file: %s\n", name);
      status = 1;
      continue;
    }
    const bool reported = zellinfo::PrintBasicInfo(file, verbose);
    fclose(file);
    if (!reported) fprintf(stderr, "Error reading file: %s\n", name);
  }
  return status;
}
