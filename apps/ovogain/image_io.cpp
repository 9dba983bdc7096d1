/*
 * Reads and writes image files for the commands. AVIF input passes through ParseAvif and then
 * DecodeAvif, while ReadImage also accepts other formats and settles the color description of the
 * result. WriteImage picks a writer from the output path, and AVIF output goes through
 * WriteAvifGrid, which hands a 1x1 grid to WriteAvif. Both encode fully in memory before
 * WriteEncodedFile opens the output, so a failed encode does not touch an existing file. Failures
 * travel back as avifResult codes, most with a printed message.
 */
#include "apps/ovogain/image_io.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <utility>
#include <vector>

#include <avif/avif_cxx.h>

#include "apps/ovogain/value_helpers.h"
#include "avif/io/dump.h"
#include "avif/io/file_format.h"
#include "avif/io/grid.h"
#include "avif/io/jpeg_io.h"
#include "avif/io/owned_rwdata.h"
#include "avif/io/png_io.h"
#include "avif/io/read_image.h"
#include "avif/io/y4m.h"
#include "common/output_file.h"

namespace avif {
namespace {

// 16384 x 16384: the most pixels the JPEG, PNG and Y4M readers take.
constexpr uint32_t kImageSizeLimit = 268435456;

// All three values must be unspecified. A triple such as 2/2/6, where 2 means unspecified, still
// counts as given because of its matrix.
bool IsUnspecifiedTriple(avifColorPrimaries primaries, avifTransferCharacteristics transfer,
                         avifMatrixCoefficients matrix) {
  return primaries == AVIF_COLOR_PRIMARIES_UNSPECIFIED &&
         transfer == AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED &&
         matrix == AVIF_MATRIX_COEFFICIENTS_UNSPECIFIED;
}

// Writes the encoded bytes through the checked output file, so a failed write, flush or close
// fails the run and leaves no partial file behind.
avifResult WriteEncodedFile(const avifRWData& data, const std::string& path) {
  lumra::OutputFile file;
  int error = 0;
  bool ok = file.Open(path.c_str());
  if (!ok) {
    // errno is saved at once, before another call can change it.
    error = errno;
  } else {
    ok = file.Write(data.data, data.size);
    if (!ok) error = errno;
    // Close runs even after a failed write, but its error is recorded only if the write succeeded,
    // so the message names the first failure.
    if (!file.Close()) {
      if (ok) error = errno;
      ok = false;
    }
  }
  if (!ok) {
    // If no error number was set, EIO stands in, so that the message does not describe a success.
    std::cerr << "Failed to write image " << path << ": " << strerror(error != 0 ? error : EIO)
              << "\n";
    return AVIF_RESULT_IO_ERROR;
  }
  std::cout << "Wrote AVIF: " << path << "\n";
  return AVIF_RESULT_OK;
}

// Destroys the grid cells on every way out of WriteAvifGrid. Null entries are skipped because a
// split that fails partway can leave some slots unfilled.
struct CellsOwner {
  std::vector<avifImage*> cells;
  ~CellsOwner() {
    for (avifImage* cell : cells) {
      if (cell != nullptr) avifImageDestroy(cell);
    }
  }
};

}  // namespace

avifResult ReadAvif(avifDecoder* decoder, const std::string& path, bool ignoreProfile) {
  const avifResult result = ParseAvif(decoder, path);
  if (result != AVIF_RESULT_OK) return result;
  return DecodeAvif(decoder, ignoreProfile);
}

// Reads the file's structure without decoding pixels, so a caller can look at `decoder->image`
// before deciding to decode, as extractgainmap does. DecodeAvif needs this to have succeeded on
// the same decoder.
avifResult ParseAvif(avifDecoder* decoder, const std::string& path) {
  avifResult result = avifDecoderSetIOFile(decoder, path.c_str());
  if (result != AVIF_RESULT_OK) {
    std::cerr << "Cannot open file for read: " << path << "\n";
    return result;
  }
  result = avifDecoderParse(decoder);
  if (result != AVIF_RESULT_OK) {
    std::cerr << "Failed to parse image: " << avifResultToString(result) << " ("
              << decoder->diag.error << ")\n";
    return result;
  }
  return AVIF_RESULT_OK;
}

avifResult DecodeAvif(avifDecoder* decoder, bool ignoreProfile) {
  // One call decodes one frame, so an image sequence yields its first frame only.
  const avifResult result = avifDecoderNextImage(decoder);
  if (result != AVIF_RESULT_OK) {
    std::cerr << "Failed to decode image: " << avifResultToString(result) << " ("
              << decoder->diag.error << ")\n";
    return result;
  }
  // Freeing leaves the profile empty with size 0, and the image then counts as having none. The
  // gain map's alternate image has a profile of its own, which is dropped as well.
  if (ignoreProfile) {
    avifRWDataFree(&decoder->image->icc);
    if (decoder->image->gainMap != nullptr) avifRWDataFree(&decoder->image->gainMap->altICC);
  }
  return AVIF_RESULT_OK;
}

avifResult ReadAvifWithGainMap(const std::string& path, bool ignoreProfile, int jobs,
                               DecoderPtr* decoder) {
  // Replaces whatever decoder the caller held. The decoded image belongs to the new decoder, so
  // the caller must keep it alive while using the image, and it stays set even when a later step
  // fails.
  decoder->reset(avifDecoderCreate());
  if (*decoder == nullptr) return AVIF_RESULT_OUT_OF_MEMORY;
  (*decoder)->maxThreads = jobs;
  (*decoder)->imageContentToDecode |= AVIF_IMAGE_CONTENT_GAIN_MAP;
  const avifResult result = ReadAvif(decoder->get(), path, ignoreProfile);
  if (result != AVIF_RESULT_OK) return result;
  if (!HasGainMap(*(*decoder)->image, path)) return AVIF_RESULT_INVALID_ARGUMENT;
  return AVIF_RESULT_OK;
}

bool HasGainMap(const avifImage& image, const std::string& path) {
  // Both pointers are checked because callers go on to use the gain map's image, not just its
  // metadata.
  if (image.gainMap != nullptr && image.gainMap->image != nullptr) return true;
  std::cerr << "Input image " << path << " does not contain a gain map\n";
  return false;
}

// The image's CICP triple is an input as well as an output, so the caller must leave it
// unspecified unless it means to override the file.
avifResult ReadImage(avifImage* image, const std::string& path, avifPixelFormat pixelFormat,
                     uint32_t depth, bool ignoreProfile, bool ignoreGainMap, int jobs) {
  const avifFileFormat format = avifGuessFileFormat(path.c_str());
  if (format == AVIF_FILE_FORMAT_UNKNOWN) {
    std::cerr << "Cannot determine input format: " << path << "\n";
    return AVIF_RESULT_INVALID_ARGUMENT;
  }
  // A triple put on the image by the caller is an override from the command line.
  const avifColorPrimaries primaries = image->colorPrimaries;
  const avifTransferCharacteristics transfer = image->transferCharacteristics;
  const avifMatrixCoefficients matrix = image->matrixCoefficients;
  // The triple is saved before reading, since the swap or the reader replaces the fields it came
  // from.
  const bool overridden = !IsUnspecifiedTriple(primaries, transfer, matrix);

  if (format == AVIF_FILE_FORMAT_AVIF) {
    DecoderPtr decoder(avifDecoderCreate());
    if (decoder == nullptr) return AVIF_RESULT_OUT_OF_MEMORY;
    if (!ignoreGainMap) decoder->imageContentToDecode |= AVIF_IMAGE_CONTENT_GAIN_MAP;
    decoder->maxThreads = jobs;
    const avifResult result = ReadAvif(decoder.get(), path, ignoreProfile);
    if (result != AVIF_RESULT_OK) return result;
    avifImage* decoded = decoder->image;
    // Removes any gain map the decoder attached, so the caller gets null as it asked. The pointer
    // is cleared because the decoder will still destroy this image.
    if (ignoreGainMap && decoded->gainMap != nullptr) {
      avifGainMapDestroy(decoded->gainMap);
      decoded->gainMap = nullptr;
    }
    // Planes that the image does not own belong to the decoder or its codec and disappear with it.
    // Alpha matters only when there is an alpha plane.
    const bool ownsPlanes = decoded->imageOwnsYUVPlanes &&
                            (decoded->alphaPlane == nullptr || decoded->imageOwnsAlphaPlane);
    if (ownsPlanes) {
      // The decoder destroys whatever the caller's image held before.
      std::swap(*image, *decoded);
    } else {
      // A deep copy gives the caller planes that outlive the decoder, which is destroyed on
      // return.
      const avifResult copied = avifImageCopy(image, decoded, AVIF_PLANES_ALL);
      if (copied != AVIF_RESULT_OK) return copied;
    }
    // AVIF input returns here without the defaults used for other formats: values the file leaves
    // unspecified stay unspecified.
    if (overridden) {
      image->colorPrimaries = primaries;
      image->transferCharacteristics = transfer;
      image->matrixCoefficients = matrix;
    }
    return AVIF_RESULT_OK;
  }

  // The reader returns the format it read, so UNKNOWN is its failure value.
  if (avifReadImage(path.c_str(), AVIF_FILE_FORMAT_UNKNOWN, pixelFormat, depth,
                    AVIF_CHROMA_DOWNSAMPLING_AUTOMATIC, ignoreProfile, /*ignoreExif=*/false,
                    /*ignoreXMP=*/false, ignoreGainMap, kImageSizeLimit, image,
                    /*outDepth=*/nullptr, /*sourceTiming=*/nullptr,
                    /*frameIter=*/nullptr) == AVIF_FILE_FORMAT_UNKNOWN) {
    std::cout << "Failed to decode image: " << path << "\n";
    return AVIF_RESULT_INVALID_ARGUMENT;
  }
  // The PNG and JPEG readers set primaries and transfer from the file's colour chunks; a triple
  // given on the command line still has to win, as it does for AVIF input.
  if (overridden) {
    image->colorPrimaries = primaries;
    image->transferCharacteristics = transfer;
    image->matrixCoefficients = matrix;
  }
  // With neither a profile nor primaries and transfer, the image is taken as sRGB. An embedded
  // profile blocks this default because it already describes the colors. A file that ends up here
  // as 2/2/2 without a profile leaves as 1/13/6.
  if (image->icc.size == 0 && image->colorPrimaries == AVIF_COLOR_PRIMARIES_UNSPECIFIED &&
      image->transferCharacteristics == AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED) {
    image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
    image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
  }
  // Decided separately from the color defaults, so an image with an ICC profile gets a matrix too.
  if (image->matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_UNSPECIFIED) {
    image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
  }
  return AVIF_RESULT_OK;
}

avifResult WriteImage(const avifImage* image, int gridCols, int gridRows, const std::string& path,
                      int quality, int speed, int jobs) {
  // The clamps cover every format below: a quality of 120 becomes 100 and a speed of -1 becomes 0.
  quality = Clamp(quality, 0, 100);
  speed = Clamp(speed, 0, 10);
  switch (avifGuessFileFormat(path.c_str())) {
    case AVIF_FILE_FORMAT_Y4M:
      return y4mWrite(path.c_str(), image) ? AVIF_RESULT_OK : AVIF_RESULT_UNKNOWN_ERROR;
    case AVIF_FILE_FORMAT_JPEG:
      return avifJPEGWrite(path.c_str(), image, quality, AVIF_CHROMA_UPSAMPLING_AUTOMATIC)
                 ? AVIF_RESULT_OK
                 : AVIF_RESULT_UNKNOWN_ERROR;
    case AVIF_FILE_FORMAT_PNG:
      // PNG is lossless, so quality is not used. Speed is turned into a compression level in the
      // opposite direction: speed 6 gives level 4, speed 10 gives 0, and speed 0 gives 10, which
      // is clamped to 9.
      return avifPNGWrite(path.c_str(), image, /*requestedDepth=*/0,
                          AVIF_CHROMA_UPSAMPLING_AUTOMATIC, Clamp(10 - speed, 0, 9))
                 ? AVIF_RESULT_OK
                 : AVIF_RESULT_UNKNOWN_ERROR;
    case AVIF_FILE_FORMAT_AVIF: {
      EncoderPtr encoder(avifEncoderCreate());
      if (encoder == nullptr) return AVIF_RESULT_OUT_OF_MEMORY;
      encoder->quality = quality;
      encoder->speed = speed;
      encoder->maxThreads = jobs;
      // Only AVIF output uses the grid and the job count; the other writers produce a single
      // image.
      return WriteAvifGrid(image, gridCols, gridRows, encoder.get(), path);
    }
    case AVIF_FILE_FORMAT_UNKNOWN:
      break;
  }
  std::cerr << "Cannot determine output file extension: " << path << "\n";
  return AVIF_RESULT_INVALID_ARGUMENT;
}

avifResult WriteGainMapAvif(const avifImage* image, const BasicImageEncodeArgs& encode,
                            int gainMapQuality, int jobs, const std::string& path) {
  EncoderPtr encoder(avifEncoderCreate());
  if (encoder == nullptr) return AVIF_RESULT_OUT_OF_MEMORY;
  encoder->quality = encode.quality;
  encoder->qualityAlpha = encode.quality_alpha;
  encoder->qualityGainMap = gainMapQuality;
  encoder->speed = encode.speed;
  encoder->maxThreads = jobs;
  // Lets the encoder choose the tile layout, so the explicit tile row and column settings are not
  // used.
  encoder->autoTiling = AVIF_TRUE;
  const GridOptions& grid = encode.grid.value();
  const avifResult result = WriteAvifGrid(image, grid.columns, grid.rows, encoder.get(), path);
  // Also reports failures that WriteAvifGrid returns without a message of its own, such as running
  // out of memory.
  if (result != AVIF_RESULT_OK) {
    std::cout << "Failed to encode image: " << avifResultToString(result) << " ("
              << encoder->diag.error << ")\n";
    return result;
  }
  return AVIF_RESULT_OK;
}

avifResult WriteAvif(const avifImage* image, avifEncoder* encoder, const std::string& path) {
  std::cout << "AVIF to be written:\n";
  avifImageDump(image, 1, 1, AVIF_PROGRESSIVE_STATE_UNAVAILABLE);
  PrintEncodingSettings(encoder, image->gainMap != nullptr);
  // Frees the encoded bytes on both the error and the normal return.
  avifOwnedRWData output;
  const avifResult result = avifEncoderWrite(encoder, image, output.get());
  if (result != AVIF_RESULT_OK) {
    std::cerr << "Failed to encode image: " << avifResultToString(result) << " ("
              << encoder->diag.error << ")\n";
    return result;
  }
  return WriteEncodedFile(*output, path);
}

avifResult WriteAvifGrid(const avifImage* image, int gridCols, int gridRows, avifEncoder* encoder,
                         const std::string& path) {
  if (gridCols == 1 && gridRows == 1) return WriteAvif(image, encoder, path);
  // Widened before multiplying because the product may not fit in 32 bits: 65536x65536 is
  // 4294967296 cells.
  const uint64_t cellCount = static_cast<uint64_t>(gridCols) * static_cast<uint64_t>(gridRows);
  std::cout << "Preparing to encode a " << gridCols << "x" << gridRows << " grid (" << cellCount
            << " cells)...\n";
  // Must come before the casts below, where -1 would turn into 4294967295.
  if (gridCols <= 0 || gridRows <= 0) return AVIF_RESULT_INVALID_ARGUMENT;
  // The cell table is sized only once the encoder's cell-size rules accept the grid for this
  // image, which bounds the count by the image's own size (at least 64 pixels per cell).
  avifPixelFormatInfo info;
  avifGetPixelFormatInfo(image->yuvFormat, &info);
  uint32_t cellSize;
  // The flag says whether chroma is subsampled along that axis: both axes for 4:2:0, only the
  // horizontal one for 4:2:2, neither for 4:4:4. Monochrome is excluded since it has no chroma
  // planes. `cellSize` is filled because the calls require it and is not read here; only their
  // success matters.
  if (!avifGetBestCellSize("horizontally", image->width, static_cast<uint32_t>(gridCols),
                           !info.monochrome && info.chromaShiftX != 0, &cellSize) ||
      !avifGetBestCellSize("vertically", image->height, static_cast<uint32_t>(gridRows),
                           !info.monochrome && info.chromaShiftY != 0, &cellSize)) {
    return AVIF_RESULT_UNKNOWN_ERROR;
  }
  CellsOwner owner;
  try {
    // Starting from null lets CellsOwner clean up safely if the split below stops early.
    owner.cells.assign(static_cast<size_t>(cellCount), nullptr);
  } catch (const std::bad_alloc&) {
    return AVIF_RESULT_OUT_OF_MEMORY;
  }
  if (!avifImageSplitGrid(image, static_cast<uint32_t>(gridCols), static_cast<uint32_t>(gridRows),
                          owner.cells.data())) {
    return AVIF_RESULT_UNKNOWN_ERROR;
  }
  // The dump shows one cell with the grid count, so the resolution printed is the image's own.
  std::cout << "AVIF to be written:\n";
  avifImageDump(owner.cells[0], static_cast<uint32_t>(gridCols), static_cast<uint32_t>(gridRows),
                AVIF_PROGRESSIVE_STATE_UNAVAILABLE);
  PrintEncodingSettings(encoder, image->gainMap != nullptr);
  // The SINGLE flag marks a still image rather than a frame of a sequence. All cells go in with
  // one call, and avifEncoderFinish then produces the file's bytes.
  avifResult result = avifEncoderAddImageGrid(encoder, static_cast<uint32_t>(gridCols),
                                              static_cast<uint32_t>(gridRows), owner.cells.data(),
                                              AVIF_ADD_IMAGE_FLAG_SINGLE);
  if (result != AVIF_RESULT_OK) {
    std::cerr << "Failed to encode image grid: " << avifResultToString(result) << " ("
              << encoder->diag.error << ")\n";
    return result;
  }
  avifOwnedRWData output;
  result = avifEncoderFinish(encoder, output.get());
  if (result != AVIF_RESULT_OK) {
    std::cerr << "Failed to finish encoding image grid: " << avifResultToString(result) << " ("
              << encoder->diag.error << ")\n";
    return result;
  }
  return WriteEncodedFile(*output, path);
}

std::string QualityLevelString(int quality) {
  // The order of the tests matters: 100 would also pass the next one. So 100 is Lossless, 80 High,
  // 60 Medium, 49 Low and 0 Worst.
  if (quality == AVIF_QUALITY_LOSSLESS) return "Lossless";
  if (quality >= 80) return "High";
  if (quality >= 50) return "Medium";
  if (quality != 0) return "Low";
  return "Worst";
}

void PrintEncodingSettings(const avifEncoder* encoder, bool hasGainMap) {
  // The name is null when no available codec can encode. It is replaced before printing because
  // streaming a null string is undefined.
  const char* codec = avifCodecName(encoder->codecChoice, AVIF_CODEC_FLAG_CAN_ENCODE);
  std::cout << "Encoding AVIF with settings: codec '" << (codec != nullptr ? codec : "none")
            << "' speed ['" << encoder->speed << "'], color quality ['" << encoder->quality << "' ("
            << QualityLevelString(encoder->quality) << ")], alpha quality ['"
            << encoder->qualityAlpha << "' (" << QualityLevelString(encoder->qualityAlpha) << ")]";
  if (hasGainMap) {
    std::cout << ", gain map quality [" << encoder->qualityGainMap << " ("
              << QualityLevelString(encoder->qualityGainMap) << ")]";
  }
  std::cout << ", ";
  // The tile settings are base-2 logarithms, so a value of 2 means 4 rows or columns. They are
  // printed only when automatic tiling is off.
  if (encoder->autoTiling) {
    std::cout << "automatic tiling";
  } else {
    std::cout << "tileRowsLog2 [" << encoder->tileRowsLog2 << "], tileColsLog2 ["
              << encoder->tileColsLog2 << "]";
  }
  std::cout << ", " << encoder->maxThreads << " worker thread(s), please wait...\n";
}

}  // namespace avif
