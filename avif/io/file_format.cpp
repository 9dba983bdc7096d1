#include "avif/io/file_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include <avif/avif.h>

namespace {

// avifPeekCompatibleFileType needs no more than this to find the ftyp box.
constexpr size_t kSniffBytes = 144;

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr char kY4mSignature[] = "YUV4MPEG2";

avifFileFormat FormatFromExtension(const char* path) {
  const char* dot = strrchr(path, '.');
  if (dot == nullptr) return AVIF_FILE_FORMAT_UNKNOWN;
  const size_t length = strlen(dot + 1);
  // A name ending in a dot has length 0. The last dot of the whole path is used, so "out.d/pic"
  // yields "d/pic", which matches nothing.
  if (length < 1 || length > 7) return AVIF_FILE_FORMAT_UNKNOWN;
  std::string extension(dot + 1, length);
  // The cast is needed because tolower is undefined for negative values other than EOF, which a
  // signed char can hold.
  for (char& c : extension) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (extension == "avif") return AVIF_FILE_FORMAT_AVIF;
  if (extension == "jpg" || extension == "jpeg") return AVIF_FILE_FORMAT_JPEG;
  if (extension == "png") return AVIF_FILE_FORMAT_PNG;
  if (extension == "y4m") return AVIF_FILE_FORMAT_Y4M;
  return AVIF_FILE_FORMAT_UNKNOWN;
}

// The first bytes of a regular file; 0 when `path` names anything else or cannot be read. A
// pipe, FIFO or device is never opened here: reading it would block (on the program's own output
// pipe, or a FIFO nobody writes yet) or eat the bytes its reader needs.
size_t ReadRegularFileHeader(const char* path, uint8_t* header, size_t capacity) {
  struct stat status;
  if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  // O_NONBLOCK, and the type checked again on the open file: the path may have changed since.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  size_t got = 0;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    while (got < capacity) {
      const ssize_t n = read(fd, header + got, capacity - got);
      if (n > 0) {
        got += static_cast<size_t>(n);
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  close(fd);
  return got;
}

}  // namespace

const char* avifFileFormatToString(avifFileFormat format) {
  switch (format) {
    case AVIF_FILE_FORMAT_AVIF: return "AVIF";
    case AVIF_FILE_FORMAT_JPEG: return "JPEG";
    case AVIF_FILE_FORMAT_PNG: return "PNG";
    case AVIF_FILE_FORMAT_Y4M: return "Y4M";
    case AVIF_FILE_FORMAT_UNKNOWN: break;
  }
  return "unknown";
}

avifFileFormat avifGuessBufferFileFormat(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0) return AVIF_FILE_FORMAT_UNKNOWN;
  // Capping the size makes a large buffer give the same answer as a file, of which only this many
  // bytes are read.
  if (size > kSniffBytes) size = kSniffBytes;
  const avifROData header = {data, size};
  if (avifPeekCompatibleFileType(&header)) return AVIF_FILE_FORMAT_AVIF;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return AVIF_FILE_FORMAT_JPEG;
  if (size >= sizeof(kPngSignature) && memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0) {
    return AVIF_FILE_FORMAT_PNG;
  }
  const size_t y4mLength = strlen(kY4mSignature);
  if (size >= y4mLength && memcmp(data, kY4mSignature, y4mLength) == 0) return AVIF_FILE_FORMAT_Y4M;
  return AVIF_FILE_FORMAT_UNKNOWN;
}

avifFileFormat avifGuessFileFormat(const char* path) {
  if (path == nullptr) return AVIF_FILE_FORMAT_UNKNOWN;
  uint8_t header[kSniffBytes];
  const size_t got = ReadRegularFileHeader(path, header, sizeof(header));
  if (got > 0) return avifGuessBufferFileFormat(header, got);
  return FormatFromExtension(path);
}
