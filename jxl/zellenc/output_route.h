// How the encoded file leaves the encoder: collected in memory and written at the end, or
// streamed through the output processor, with or without patching earlier bytes in place.
#pragma once

#include <cstdint>

namespace jpegxl::tools {

struct OutputRoute {
  bool streamed = false;    // through the output processor
  bool offer_seek = false;  // the encoder may seek back in the output
};

// Decides the route from --streaming_output and --output_mode. `has_file` tells whether an output
// file is attached (without one the bytes are discarded) and `seekable` whether it can seek. A
// seek is never offered for an output that cannot seek: the encoder then keeps unfinished bytes
// itself. An encoder without the output-mode setting gets the mode through the route (0 buffers
// in memory, 1 streams with seeking, 2 streams without; the range is checked with the flags); a
// mode that cannot be served prints why on standard error and returns false.
bool ChooseOutputRoute(bool streaming_output, int64_t output_mode, bool has_file, bool seekable,
                       OutputRoute* route);

}  // namespace jpegxl::tools
