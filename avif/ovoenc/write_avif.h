// Writing the finished AVIF bytes to the output file.
#pragma once

#include <avif/avif.h>

// Whether anything exists at `path` (readable or not).
bool avifOutputFileExists(const char* path);

// Writes `data` to `path` and prints "Wrote AVIF: <path>" once every byte is written and the file
// is closed. With `noOverwrite` the file is created exclusively, so an existing file is never
// replaced. On failure prints why, removes what it wrote and returns false.
bool avifWriteOutputFile(const char* path, const avifRWData& data, bool noOverwrite);
