/*
 * Renders metadata blobs as hexadecimal text that a PNG writer can store as keyword and text
 * pairs. Encode prepares the blobs and skips empty ones, and EncodeBase16 appends two strings for
 * each. The output list is appended to and not cleared, so a failure on a later blob leaves the
 * pairs of earlier ones in it.
 */
#include "jxl/extras/enc/png_text_chunks.h"

#include <cstdio>
#include <cstring>

#include "jxl/extras/exif.h"

namespace jxl::extras {
namespace {

constexpr uint8_t kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr size_t kBytesPerLine = 36;

}  // namespace

Status BlobsWriterPNG::EncodeBase16(const std::string& type, const std::vector<uint8_t>& bytes,
                                    std::vector<std::string>* strings) {
  // Room for 29 characters and the terminator: the fixed part takes 17, so a type of up to 12
  // characters fits.
  char keyword[30];
  const int keyword_length =
      snprintf(keyword, sizeof(keyword), "Raw profile type %s", type.c_str());
  if (keyword_length < 0 || static_cast<size_t>(keyword_length) >= sizeof(keyword)) {
    return JXL_FAILURE("keyword");
  }
  char head[64];
  const int head_length = snprintf(head, sizeof(head), "\n%s\n%8llu", type.c_str(),
                                   static_cast<unsigned long long>(bytes.size()));
  if (head_length < 0 || static_cast<size_t>(head_length) >= sizeof(head)) {
    return JXL_FAILURE("header");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(head, head_length);
  const size_t body_start = text.size();
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % kBytesPerLine == 0) text += '\n';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  // Two digits per byte and one newline per started line: 37 bytes give 74 + 2 = 76.
  const size_t expected = 2 * bytes.size() + (bytes.size() + kBytesPerLine - 1) / kBytesPerLine;
  if (text.size() - body_start != expected) return JXL_FAILURE("body length");
  text += '\n';
  strings->emplace_back(keyword, keyword_length);
  strings->push_back(std::move(text));
  return OkStatus();
}

Status BlobsWriterPNG::Encode(const PackedMetadata& metadata, std::vector<std::string>* strings) {
  if (!metadata.exif.empty()) {
    // Works on a copy because the metadata is const and the orientation is rewritten in place.
    std::vector<uint8_t> exif = metadata.exif;
    ResetExifOrientation(exif);
    if (exif.size() >= sizeof(kExifSignature) &&
        memcmp(exif.data(), kExifSignature, sizeof(kExifSignature)) != 0) {
      exif.insert(exif.begin(), std::begin(kExifSignature), std::end(kExifSignature));
    }
    JXL_RETURN_IF_ERROR(EncodeBase16("exif", exif, strings));
  }
  if (!metadata.iptc.empty()) JXL_RETURN_IF_ERROR(EncodeBase16("iptc", metadata.iptc, strings));
  if (!metadata.xmp.empty()) JXL_RETURN_IF_ERROR(EncodeBase16("xmp", metadata.xmp, strings));
  return OkStatus();
}

}  // namespace jxl::extras
