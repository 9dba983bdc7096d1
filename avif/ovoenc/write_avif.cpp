/*
 * Writes the encoded bytes through lumra::OutputFile, which tracks errors until the close, and
 * reports the outcome on standard output or standard error.
 */
#include "avif/ovoenc/write_avif.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "common/output_file.h"

bool avifOutputFileExists(const char* path) {
  struct stat status;
  // lstat does not follow links, so a symbolic link whose target is missing counts as existing,
  // just as it does for exclusive creation.
  return lstat(path, &status) == 0;
}

bool avifWriteOutputFile(const char* path, const avifRWData& data, bool noOverwrite) {
  lumra::OutputFile file;
  const lumra::OutputFile::Mode mode =
      noOverwrite ? lumra::OutputFile::Mode::kExclusive : lumra::OutputFile::Mode::kReplace;
  if (!file.Open(path, mode)) {
    if (noOverwrite && errno == EEXIST) {
      fprintf(stderr, "ERROR: output file %s already exists and --no-overwrite was specified\n",
              path);
    } else {
      fprintf(stderr, "ERROR: Failed to open file for write: %s\n", path);
    }
    return false;
  }
  // The result is kept until after Close, which has to run after a failed write too.
  const bool written = file.Write(data.data, data.size);
  // On failure Close has already removed the partial file (a regular file it opened).
  if (!file.Close() || !written) {
    fprintf(stderr, "Failed to write %zu bytes: %s\n", data.size, path);
    return false;
  }
  printf("Wrote AVIF: %s\n", path);
  return true;
}
