// Programs print their reports on standard output while they write an image to a path. When that
// path is standard output itself (/dev/stdout, /dev/fd/1, or the very file standard output was
// redirected to), the two would share one file: the image's own open starts at offset 0 and the
// report lands over it, or after it in a pipe. Every program that prints reports while writing
// files calls KeepReportsOutOfOutputs once its output paths are known, before its first report.
#pragma once

#include <initializer_list>

namespace lumra {

// True when `path` (links followed) is the same file as descriptor 1, and descriptor 1 is a file
// where writes can mix: a regular file, a pipe, a FIFO or a socket. A terminal or /dev/null is a
// character device and never counts. False for a null or missing path.
bool NamesStandardOutput(const char* path);

// When any of `outputs` names standard output, everything the program prints on standard output
// (printf, and std::cout once CheckStandardOutputAtExit has installed its buffer, as every program
// does first thing) goes to standard error from here to the end of the run. Otherwise nothing
// changes. Null entries are skipped.
void KeepReportsOutOfOutputs(std::initializer_list<const char*> outputs);

}  // namespace lumra
