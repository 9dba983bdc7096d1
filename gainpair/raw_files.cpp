// Raw pixel files (headerless planes whose layout the options give) and inputs taken whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "common/checked_size.h"
#include "gainpair/gainpair_input.h"

namespace {

// Closes a stdio stream on every way out.
struct FileCloser {
  // The struct owns the stream from construction on, so code that hands a stream to it must not
  // close it as well.
  FILE* file;
  ~FileCloser() {
    // Calling fclose on a null stream is undefined, so an empty holder is skipped.
    if (file != nullptr) fclose(file);
  }
};

// Reads up to `need` bytes into a malloc'ed buffer stored in `*plane`. The buffer grows with the
// data that really arrives, so a file much shorter than its declared size (or a pipe) never makes
// the full declared size be allocated. Returns the number of bytes read; false when the memory
// runs out.
bool ReadPlane(FILE* file, size_t need, void** plane, size_t* got) {
  constexpr size_t kFirstChunk = size_t{1} << 20;
  // The first block is the smaller of the need and 1 MiB. A 6 x 4 P010 luma plane of 48 bytes gets
  // exactly 48, while a plane of 3 MiB starts with 1 MiB.
  size_t capacity = need < kFirstChunk ? need : kFirstChunk;
  // malloc(0) may return null, which the check below would take for lack of memory, so a plane of
  // zero bytes still asks for one byte.
  unsigned char* buffer = static_cast<unsigned char*>(std::malloc(capacity > 0 ? capacity : 1));
  *plane = buffer;
  *got = 0;
  if (buffer == nullptr) return false;
  while (*got < need) {
    if (*got == capacity) {
      // Doubles the buffer but stops at `need`. Comparing with `need - capacity` instead of
      // doubling first keeps the arithmetic from overflowing. For a need of 3 MiB the capacity
      // goes from 1 to 2 MiB, then to 3 rather than 4.
      const size_t grown = capacity > need - capacity ? need : capacity * 2;
      void* larger = std::realloc(buffer, grown);
      // A failed realloc leaves the old block valid, and `*plane` still points to it, so the owner
      // of the plane frees it later.
      if (larger == nullptr) return false;
      buffer = static_cast<unsigned char*>(larger);
      *plane = buffer;
      capacity = grown;
    }
    const size_t n = fread(buffer + *got, 1, capacity - *got, file);
    *got += n;
    // Zero bytes means end of file or a read error. Both leave the loop with true, so the caller
    // has to compare `*got` with what it asked for.
    if (n == 0) break;
  }
  return true;
}

// Needed because opening a folder read-only can succeed, so a successful open does not prove that
// there is content to read. A failing fstat counts as not a folder.
bool IsDirectory(FILE* file) {
  struct stat st;
  return fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

FILE* OpenInput(const char* path) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here. The flag matters only
  // for the open itself and is cleared again before the first read.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  // Reads block again as usual: a FIFO with a writer is read like any stream.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, "rb");
  // Only a successful fdopen takes over the descriptor. After a failure it still belongs to this
  // function and has to be closed here.
  if (file == nullptr) close(fd);
  return file;
}

// Computes the bytes of each plane for one format. It returns false for a side that is not
// positive, a product that does not fit, or a format not listed. Planes the format lacks get 0.
bool RawPlaneSizes(int format, int64_t width, int64_t height, PlaneSizes* sizes) {
  *sizes = PlaneSizes{};
  // This has to come before the casts: a negative side turned into size_t would become a huge
  // positive one.
  if (width <= 0 || height <= 0) return false;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  std::optional<size_t> planes[3];
  switch (format) {
    case UHDR_IMG_FMT_24bppYCbCrP010:
      planes[0] = lumra::CheckedMul(w, h, 2);
      // Chroma holds one Cb and Cr pair of two 16-bit samples, 4 bytes, for each 2 x 2 block. For
      // 6 x 4 that is 3 * 2 * 4 = 24 bytes after 48 of luma.
      planes[1] = lumra::CheckedMul(w / 2, h / 2, 4);
      planes[2] = 0;
      break;
    case UHDR_IMG_FMT_12bppYCbCr420:
      planes[0] = lumra::CheckedMul(w, h);
      // Each half is truncated before multiplying, so 5 x 3 gives 2 * 1 = 2 bytes per chroma
      // plane, not 15 / 4 = 3.
      planes[1] = lumra::CheckedMul(w / 2, h / 2);
      planes[2] = planes[1];
      break;
    case UHDR_IMG_FMT_32bppRGBA8888:
    case UHDR_IMG_FMT_32bppRGBA1010102:
      planes[0] = lumra::CheckedMul(w, h, 4);
      planes[1] = planes[2] = 0;
      break;
    case UHDR_IMG_FMT_64bppRGBAHalfFloat:
      planes[0] = lumra::CheckedMul(w, h, 8);
      planes[1] = planes[2] = 0;
      break;
    default:
      return false;
  }
  for (int i = 0; i < 3; ++i) {
    if (!planes[i]) return false;
    sizes->bytes[i] = *planes[i];
  }
  return true;
}

// Fills the planes of an image whose format and size are already set. The planes follow each other
// in one stream, so their order here is the file's order. Bytes after the last plane are ignored.
bool loadFile(const char* path, uhdr_raw_image* image) {
  FILE* file = OpenInput(path);
  if (file == nullptr) {
    std::cerr << "unable to open file : " << path << std::endl;
    return false;
  }
  FileCloser closer{file};
  PlaneSizes sizes;
  const int format = EnumValue(image->fmt);
  if (!RawPlaneSizes(format, image->w, image->h, &sizes)) return false;
  const int planeCount = format == UHDR_IMG_FMT_12bppYCbCr420    ? 3
                         : format == UHDR_IMG_FMT_24bppYCbCrP010 ? 2
                                                                 : 1;
  for (int i = 0; i < planeCount; ++i) {
    // A plane from an earlier load is released first, so each entry must be null or come from
    // malloc. Clearing it keeps a later free from meeting a stale pointer.
    std::free(image->planes[i]);
    image->planes[i] = nullptr;
    size_t got = 0;
    if (!ReadPlane(file, sizes.bytes[i], &image->planes[i], &got)) {
      std::cerr << "failed to allocate memory to store contents of file : " << path << std::endl;
      return false;
    }
    // A short plane is an error, but the partial buffer stays in the image and is freed with it.
    if (got != sizes.bytes[i]) {
      std::cerr << "failed to read : " << sizes.bytes[i] << " bytes, read : " << got << " bytes"
                << std::endl;
      return false;
    }
  }
  return true;
}

// Reads the first `length` bytes into a new block stored in `data`. The old pointer is overwritten
// without being freed, so the caller releases it beforehand. The caller also frees the new block,
// even when the read fails after the allocation.
bool loadFile(const char* path, void*& data, long long length) {
  if (length <= 0) {
    std::cerr << "requested to read invalid length : " << length << " bytes from file : " << path
              << std::endl;
    return false;
  }
  FILE* file = OpenInput(path);
  // Seeking to the end both prepares the size query and refuses inputs that cannot seek, such as
  // pipes. The closer does not exist yet, so this branch closes the stream itself.
  if (file == nullptr || IsDirectory(file) || fseek(file, 0, SEEK_END) != 0) {
    if (file != nullptr) fclose(file);
    std::cerr << "unable to open file : " << path << std::endl;
    return false;
  }
  FileCloser closer{file};
  const long long size = ftell(file);
  // An ftell failure gives -1, which is below any accepted length and so ends here too.
  if (size < length) {
    std::cerr << "requested to read " << length << " bytes from file : " << path
              << ", file contains only " << size << " bytes" << std::endl;
    return false;
  }
  rewind(file);
  data = std::malloc(static_cast<size_t>(length));
  if (data == nullptr) {
    std::cerr << "failed to allocate memory to store contents of file : " << path << std::endl;
    return false;
  }
  const size_t got = fread(data, 1, static_cast<size_t>(length), file);
  if (got != static_cast<size_t>(length)) {
    std::cerr << "failed to read : " << length << " bytes, read : " << got << " bytes" << std::endl;
    return false;
  }
  return true;
}

bool GainpairInput::fillRawImage(const char* path, uhdr_raw_image* image, int format, int gamut,
                                 int transfer, int range) {
  image->fmt = AsEnum<uhdr_img_fmt_t>(format);
  image->cg = AsEnum<uhdr_color_gamut_t>(gamut);
  image->ct = AsEnum<uhdr_color_transfer_t>(transfer);
  image->range = AsEnum<uhdr_color_range_t>(range);
  // The sizes come straight from -w and -h, which -f lets through unchecked.
  PlaneSizes sizes;
  // Runs before the width and height are stored as unsigned, so a size of 4 x -3 is reported with
  // its sign and leaves the image's old size and planes alone.
  if (!RawPlaneSizes(format, width, height, &sizes)) {
    std::cerr << "invalid raw image size " << width << " x " << height << " for file : " << path
              << std::endl;
    return false;
  }
  image->w = static_cast<unsigned>(width);
  image->h = static_cast<unsigned>(height);
  const unsigned w = image->w;
  switch (format) {
    case UHDR_IMG_FMT_24bppYCbCrP010:
      // Strides count samples, not bytes. The interleaved chroma row of a 6 pixel wide image has 3
      // pairs, again 6 samples, hence the same stride as luma.
      image->stride[0] = w;
      image->stride[1] = w;
      image->stride[2] = 0;
      break;
    case UHDR_IMG_FMT_12bppYCbCr420:
      image->stride[0] = w;
      image->stride[1] = w / 2;
      image->stride[2] = w / 2;
      break;
    default:
      image->stride[0] = w;
      image->stride[1] = 0;
      image->stride[2] = 0;
      break;
  }
  return loadFile(path, image);
}

bool GainpairInput::fillP010ImageHandle() {
  return fillRawImage(hdrRawPath, &hdrP010, UHDR_IMG_FMT_24bppYCbCrP010, hdrGamut, hdrTransfer,
                      hdrFullRange ? UHDR_CR_FULL_RANGE : UHDR_CR_LIMITED_RANGE);
}

bool GainpairInput::fillRGBA1010102ImageHandle() {
  return fillRawImage(hdrRawPath, &hdrRgba1010102, UHDR_IMG_FMT_32bppRGBA1010102, hdrGamut,
                      hdrTransfer, UHDR_CR_FULL_RANGE);
}

bool GainpairInput::fillRGBAF16ImageHandle() {
  return fillRawImage(hdrRawPath, &hdrRgbaF16, UHDR_IMG_FMT_64bppRGBAHalfFloat, hdrGamut,
                      hdrTransfer, UHDR_CR_FULL_RANGE);
}

bool GainpairInput::fillYuv420ImageHandle() {
  return fillRawImage(sdrRawPath, &sdrYuv420, UHDR_IMG_FMT_12bppYCbCr420, sdrGamut, UHDR_CT_SRGB,
                      UHDR_CR_FULL_RANGE);
}

bool GainpairInput::fillRGBA8888ImageHandle() {
  return fillRawImage(sdrRawPath, &sdrRgba8888, UHDR_IMG_FMT_32bppRGBA8888, sdrGamut, UHDR_CT_SRGB,
                      UHDR_CR_FULL_RANGE);
}

namespace {

// Takes the file's size, then reads that many bytes into `block` (a compressed image or a memory
// block). A file that cannot be opened (or is a folder) fails without a message of its own: the
// caller names the input.
template <class Block>
bool FillWhole(const char* path, Block* block) {
  FILE* file = OpenInput(path);
  if (file == nullptr) return false;
  if (IsDirectory(file) || fseek(file, 0, SEEK_END) != 0) {
    fclose(file);
    return false;
  }
  const long size = ftell(file);
  fclose(file);
  // The old block goes only after the new file has opened; a missing file leaves the block as it
  // was.
  std::free(block->data);
  block->data = nullptr;
  // An empty file or a failed ftell gives 0 here, and loadFile then refuses the length with its
  // message while the data pointer stays null.
  block->data_sz = block->capacity = size > 0 ? static_cast<size_t>(size) : 0;
  return loadFile(path, block->data, size);
}

// A compressed input of the gamut given; its transfer and range are left to the library.
bool FillCompressedImage(const char* path, uhdr_compressed_image* image, uhdr_color_gamut_t gamut) {
  image->cg = gamut;
  image->ct = UHDR_CT_UNSPECIFIED;
  image->range = UHDR_CR_UNSPECIFIED;
  return FillWhole(path, image);
}

}  // namespace

bool GainpairInput::fillSdrCompressedImageHandle() {
  return FillCompressedImage(sdrJpegPath, &sdrJpeg, AsEnum<uhdr_color_gamut_t>(sdrGamut));
}

bool GainpairInput::fillGainMapCompressedImageHandle() {
  return FillCompressedImage(gainMapJpegPath, &gainMapJpeg, UHDR_CG_UNSPECIFIED);
}

bool GainpairInput::fillUhdrImageHandle() {
  return FillCompressedImage(ultraHdrPath, &ultraHdrImage, UHDR_CG_UNSPECIFIED);
}

bool GainpairInput::fillExifMemoryBlock() { return FillWhole(exifPath, &exifBlock); }

GainpairInput::~GainpairInput() {
  // Every plane and block must be null or its own malloc allocation. A pointer shared between two
  // images would be freed twice.
  for (uhdr_raw_image* image : {&hdrP010, &hdrRgba1010102, &hdrRgbaF16, &sdrYuv420, &sdrRgba8888,
                                &decodedImage, &yuv444Image}) {
    for (void* plane : image->planes) std::free(plane);
  }
  for (void* data : {sdrJpeg.data, gainMapJpeg.data, exifBlock.data, ultraHdrImage.data}) {
    std::free(data);
  }
}
