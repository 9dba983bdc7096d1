// Status of an open stream and untranslated byte mode for the standard streams.
#pragma once

#include <cstdint>
#include <cstdio>

namespace lumra::platform {

struct FileStatus {
  bool is_regular = false;
  uint64_t size = 0;  // meaningful for regular files only
};

// False when the stream has no descriptor or its status cannot be read.
bool StatusOfOpenFile(FILE* file, FileStatus* status);

// Whether bytes written to the stream can later be patched in place by seeking back: false for
// pipes, terminals and sockets, and for streams opened for appending (where every write lands at
// the end whatever the position).
bool StreamIsSeekable(FILE* file);

// Switches a standard stream to untranslated byte mode. POSIX streams are always byte streams,
// so this only confirms the stream exists.
bool SetBinaryMode(FILE* file);

}  // namespace lumra::platform
