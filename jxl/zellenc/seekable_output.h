// Whether bytes written to a stream can later be patched in place by seeking back.
#pragma once

#include <cstdio>

namespace jpegxl::tools {

// False for pipes, terminals and sockets, and for streams opened for appending (where every
// write lands at the end whatever the position).
bool StreamIsSeekable(FILE* stream);

}  // namespace jpegxl::tools
