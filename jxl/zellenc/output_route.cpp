#include "jxl/zellenc/output_route.h"

#include <cstdio>

#include "jxl/zellenc/library_support.h"

namespace jpegxl::tools {

bool ChooseOutputRoute(bool streaming_output, int64_t output_mode, bool has_file, bool seekable,
                       OutputRoute* route) {
  const bool can_seek = !has_file || seekable;
  route->streamed = streaming_output;
  route->offer_seek = streaming_output && can_seek;
  // A newer encoder takes the mode as a frame setting and decides itself.
  if constexpr (jxl::extras::kEncoderHasSettings40To42) return true;

  if (!streaming_output) return true;  // in memory every mode is served
  switch (output_mode) {
    case 0:
      route->streamed = false;
      route->offer_seek = false;
      return true;
    case 1:
      if (!can_seek) {
        fprintf(stderr,
                "--output_mode=1 needs an output that can seek; this one cannot (use "
                "--output_mode=2 or a file).\n");
        return false;
      }
      return true;
    case 2:
      route->offer_seek = false;
      return true;
    default:
      return true;
  }
}

}  // namespace jpegxl::tools
