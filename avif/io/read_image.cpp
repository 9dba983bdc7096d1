/*
 * Reads an image by picking the JPEG, PNG or Y4M reader for its format, and loads whole files for
 * use as payloads. The format comes from the caller or, when unknown and a path is given, from
 * detection; a failed read returns the unknown format. A separate helper trims a stray terminator
 * from XMP already held by an image.
 */
#include "avif/io/read_image.h"

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "avif/io/io_support.h"
#include "avif/io/jpeg_io.h"
#include "avif/io/png_io.h"

namespace {

// The largest payload file taken: sizes are handled as signed 32-bit values downstream.
constexpr uint64_t kMaxEntireFileSize = INT32_MAX;

}  // namespace

avifFileFormat avifReadImage(const char* filename, avifFileFormat inputFormat,
                             avifPixelFormat requestedFormat, uint32_t requestedDepth,
                             avifChromaDownsampling chromaDownsampling, bool ignoreColorProfile,
                             bool ignoreExif, bool ignoreXMP, bool ignoreGainMap,
                             uint32_t imageSizeLimit, avifImage* image, uint32_t* outDepth,
                             avifSourceTiming* sourceTiming, y4mReadState** frameIter) {
  const char* displayName = filename ? filename : "(stdin)";
  // Guessing needs a path; standard input must be named by the caller.
  if (inputFormat == AVIF_FILE_FORMAT_UNKNOWN && filename != nullptr) {
    inputFormat = avifGuessFileFormat(filename);
  }
  switch (inputFormat) {
    case AVIF_FILE_FORMAT_UNKNOWN:
      fprintf(stderr, "Unrecognized file format for input file: %s\n", displayName);
      return AVIF_FILE_FORMAT_UNKNOWN;
    case AVIF_FILE_FORMAT_JPEG:
      if (!avifJPEGRead(filename, image, requestedFormat, requestedDepth, chromaDownsampling,
                        ignoreColorProfile, ignoreExif, ignoreXMP, ignoreGainMap,
                        imageSizeLimit)) {
        return AVIF_FILE_FORMAT_UNKNOWN;
      }
      // The JPEG source depth is fixed at 8. PNG instead passes outDepth to its reader, and Y4M
      // reports the depth of the image it filled.
      if (outDepth) *outDepth = 8;
      return AVIF_FILE_FORMAT_JPEG;
    case AVIF_FILE_FORMAT_PNG:
      if (!avifPNGRead(filename, image, requestedFormat, requestedDepth, chromaDownsampling,
                       ignoreColorProfile, ignoreExif, ignoreXMP, imageSizeLimit, outDepth)) {
        return AVIF_FILE_FORMAT_UNKNOWN;
      }
      return AVIF_FILE_FORMAT_PNG;
    case AVIF_FILE_FORMAT_Y4M:
      if (!y4mRead(filename, imageSizeLimit, image, sourceTiming, frameIter)) {
        return AVIF_FILE_FORMAT_UNKNOWN;
      }
      if (outDepth) *outDepth = image->depth;
      return AVIF_FILE_FORMAT_Y4M;
    case AVIF_FILE_FORMAT_AVIF:
      // AVIF can be detected but has no reader here, so it falls through to the message below the
      // switch.
      break;
  }
  fprintf(stderr, "Unsupported file format %s for input file: %s\n",
          avifFileFormatToString(inputFormat), displayName);
  return AVIF_FILE_FORMAT_UNKNOWN;
}

bool avifReadEntireFile(const char* path, avifRWData* data) {
  lumra::avif_io::InputFile file(fopen(path, "rb"));
  if (!file) return false;
  // 64-bit positions, so a file of 4 GiB + n bytes is rejected rather than read as n bytes.
  if (fseeko(file.get(), 0, SEEK_END) != 0) return false;
  const off_t end = ftello(file.get());
  // The first test covers both an empty file and ftello's -1 on failure. A size of 2147483647
  // passes; 2147483648 does not.
  if (end <= 0 || static_cast<uint64_t>(end) > kMaxEntireFileSize) return false;
  if (fseeko(file.get(), 0, SEEK_SET) != 0) return false;
  const size_t size = static_cast<size_t>(end);
  if (avifRWDataRealloc(data, size) != AVIF_RESULT_OK) return false;
  // On a short read the buffer is freed, so the caller does not receive partly filled data.
  if (fread(data->data, 1, size, file.get()) != size) {
    avifRWDataFree(data);
    return false;
  }
  return true;
}

void avifImageFixXMP(avifImage* image) {
  avifRWData& xmp = image->xmp;
  // Given "<x/>" plus one NUL, size 5 becomes 4. Two trailing NULs are left alone, and so is a
  // lone NUL, because the size must exceed 1 before data[size - 2] can be read.
  if (xmp.size > 1 && xmp.data[xmp.size - 1] == '\0' && xmp.data[xmp.size - 2] != '\0') {
    --xmp.size;  // the buffer itself is kept; only its logical length shrinks
  }
}
