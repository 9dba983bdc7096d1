/*
 * Turns the list of inputs into one numbered stream of images. The position in it is held by two
 * members: frameIter_ is set while a Y4M stream has more frames, and fileIndex_ moves to the next
 * input only once it is null again. HasImage and FileOfImage look ahead without decoding, and
 * ReadImage decodes. Without the cache images can only be read forward, once each; with it, every
 * decoded image is kept and handed out as a view.
 */
#include "avif/ovoenc/input_queue.h"

#include <cstdio>

#include "avif/io/read_image.h"

namespace {

// The largest value of a uint32_t, so no size held in 32 bits exceeds it.
constexpr uint32_t kImageSizeLimit = 4294967295u;

// Peeks one byte and puts it back, so the reader still sees the stream from its start. On a pipe
// or terminal this waits until a byte or the end arrives.
bool StdinAtEnd() {
  const int c = fgetc(stdin);
  if (c == EOF) return true;
  ungetc(c, stdin);
  return false;
}

}  // namespace

// Keeps a reference to the file list, which therefore has to outlive this object, but copies the
// settings it needs. A target size of 0 or more turns the cache on.
avifInput::avifInput(const std::vector<avifInputFile>& files, const avifSettings& settings)
    : files_(files),
      requestedFormat_(settings.requestedFormat),
      requestedDepth_(settings.requestedDepth),
      depthExtension_(settings.depthExtension),
      chromaDownsampling_(settings.chromaDownsampling),
      inputFormat_(settings.inputFormat),
      cacheEnabled_(settings.targetSize >= 0) {}

// A run that stops in the middle of a Y4M stream still holds its read state, which is released
// here.
avifInput::~avifInput() {
  y4mReadStateDestroy(&frameIter_);
  while (!cache_.empty()) cache_.pop_back();  // newest first
}

// Beyond the cached images the index itself is not looked at: the answer is about the next image
// to decode.
bool avifInput::HasImage(int imageIndex) {
  if (imageIndex >= 0 && static_cast<size_t>(imageIndex) < cache_.size()) return true;
  if (frameIter_ != nullptr) return true;
  if (fileIndex_ >= files_.size()) return false;
  if (files_[fileIndex_].filename == nullptr) return !StdinAtEnd();
  return true;
}

const avifInputFile* avifInput::FileOfImage(int imageIndex) const {
  if (imageIndex >= 0 && static_cast<size_t>(imageIndex) < cache_.size()) {
    return cache_[imageIndex].info.file;
  }
  return fileIndex_ < files_.size() ? &files_[fileIndex_] : nullptr;
}

// The view shares the cached planes, so `image` must not be used after this object is gone.
bool avifInput::ServeFromCache(int imageIndex, avifImage* image, avifInputImageInfo* info) const {
  const avifCachedImage& entry = cache_[imageIndex];
  const avifCropRect whole = {0, 0, entry.image->width, entry.image->height};
  avifResult result = avifImageSetViewRect(image, entry.image.get(), &whole);
  // A view carries no ICC profile, Exif or XMP; copy them so that every pass sees the same image
  // (as raw bytes: parsing the Exif again would undo the orientation the reader took from it).
  if (result == AVIF_RESULT_OK) result = avifRWDataSet(&image->icc, entry.image->icc.data, entry.image->icc.size);
  if (result == AVIF_RESULT_OK) result = avifRWDataSet(&image->exif, entry.image->exif.data, entry.image->exif.size);
  if (result == AVIF_RESULT_OK) result = avifRWDataSet(&image->xmp, entry.image->xmp.data, entry.image->xmp.size);
  if (result != AVIF_RESULT_OK) {
    fprintf(stderr, "ERROR: Out of memory\n");
    return false;
  }
  if (info != nullptr) *info = entry.info;
  return true;
}

bool avifInput::ReadImage(int imageIndex, const avifReadFlags& flags, avifImage* image,
                          avifInputImageInfo* info) {
  if (imageIndex < 0) return false;
  if (static_cast<size_t>(imageIndex) < cache_.size()) {
    return ServeFromCache(imageIndex, image, info);
  }
  if (!cacheEnabled_) {
    // ReadFromFiles always writes its info, while the caller may pass null; the caller's copy also
    // stays untouched on failure.
    avifInputImageInfo local;
    if (!ReadFromFiles(flags, image, &local)) return false;
    if (info != nullptr) *info = local;
    return true;
  }
  // Images are decoded in order, so the one asked for is the next one to decode.
  if (static_cast<size_t>(imageIndex) != cache_.size()) return false;
  avifCachedImage entry;
  entry.image.reset(avifImageCreateEmpty());
  // Plane flags of 0 copy no pixels, only the other fields, so the reader finds the caller's
  // colour settings in the cache entry.
  if (entry.image == nullptr || avifImageCopy(entry.image.get(), image, 0) != AVIF_RESULT_OK) {
    fprintf(stderr, "ERROR: Out of memory\n");
    return false;
  }
  if (!ReadFromFiles(flags, entry.image.get(), &entry.info)) return false;
  // Growing the vector moves the owning pointers, not the images, so views handed out earlier stay
  // valid.
  cache_.push_back(std::move(entry));
  return ServeFromCache(imageIndex, image, info);
}

bool avifInput::ReadFromFiles(const avifReadFlags& flags, avifImage* image,
                              avifInputImageInfo* info) {
  if (fileIndex_ >= files_.size()) return false;
  const avifInputFile& file = files_[fileIndex_];
  avifFileFormat format = inputFormat_;
  if (file.filename == nullptr) {
    // Tested only between streams; inside one, the open read state already promises a frame.
    if (frameIter_ == nullptr && StdinAtEnd()) return false;
    if (format == AVIF_FILE_FORMAT_UNKNOWN) format = AVIF_FILE_FORMAT_Y4M;
  }

  // Saved because the reader may replace them with the file's own values.
  const avifColorPrimaries primaries = image->colorPrimaries;
  const avifTransferCharacteristics transfer = image->transferCharacteristics;
  uint32_t sourceDepth = 0;
  avifSourceTiming timing = {0, 0};
  // A depth extension needs all 16 bits of the source.
  const uint32_t depth = depthExtension_ != 0 ? 16u : static_cast<uint32_t>(requestedDepth_);
  const avifFileFormat read = avifReadImage(
      file.filename, format, requestedFormat_, depth, chromaDownsampling_,
      flags.ignoreColorProfile, flags.ignoreExif, flags.ignoreXMP, flags.ignoreGainMap,
      kImageSizeLimit, image, &sourceDepth, &timing, &frameIter_);
  if (!flags.allowChangingCicp) {
    image->colorPrimaries = primaries;
    image->transferCharacteristics = transfer;
  }
  if (read == AVIF_FILE_FORMAT_UNKNOWN) {
    fprintf(stderr, "ERROR: Couldn't read %s file %s\n", avifFileFormatToString(format),
            file.filename ? file.filename : "from standard input");
    if (file.filename == nullptr && format == AVIF_FILE_FORMAT_Y4M) {
      fprintf(stderr, "Specify --input-format if the standard input is not Y4M\n");
    }
    return false;
  }
  if (read == AVIF_FILE_FORMAT_Y4M) {
    if (depthExtension_ != 0) {
      fprintf(stderr, "ERROR: --depth %d,%d is not supported for Y4M input\n", requestedDepth_,
              depthExtension_);
      return false;
    }
    // Can only be tested after the read, when the depth is known. `--depth 10` with an 8-bit Y4M
    // fails; 0 accepts any depth.
    if (requestedDepth_ != 0 && static_cast<uint32_t>(requestedDepth_) != image->depth) {
      fprintf(stderr,
              "ERROR: --depth %d does not match Y4M bit depth %u; Y4M bit-depth conversion is not "
              "supported\n",
              requestedDepth_, image->depth);
      return false;
    }
  }
  // With a Y4M of three frames followed by a PNG, images 0 to 2 come from input 0, and image 3
  // from input 1.
  if (frameIter_ == nullptr) ++fileIndex_;
  info->file = &file;
  info->sourceDepth = sourceDepth;
  info->sourceIsRGB = read != AVIF_FILE_FORMAT_Y4M;
  info->sourceTiming = timing;
  return true;
}
