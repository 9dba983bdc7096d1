// The AVIF side's JPEG reader with its metadata paths (APP2 ICC chunks, Exif, XMP and extended
// XMP, the gain map), on bytes as a file; the trailing byte chooses the read options.
#include <cstddef>
#include <cstdint>

#include <avif/avif.h>

#include "avif/io/jpeg_io.h"
#include "fuzz/avif_image_options.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const lumra::fuzz::OptionsAndInput in = lumra::fuzz::SplitTrailingOptions(data, size);
  lumra::fuzz::MemoryFile file(in.data, in.size);
  avifImage* image = avifImageCreateEmpty();
  if (image == nullptr) return 0;
  const lumra::fuzz::AvifReadOptions options = lumra::fuzz::ApplyAvifReadOptions(in.options, image);
  (void)avifJPEGRead(file.path(), image, options.format, options.depth,
                     AVIF_CHROMA_DOWNSAMPLING_AUTOMATIC, options.ignoreMetadata,
                     options.ignoreMetadata, options.ignoreMetadata,
                     /*ignoreGainMap=*/options.ignoreMetadata, lumra::fuzz::kMaxPixels);
  avifImageDestroy(image);
  return 0;
}
