/*
 * Finds the Exif and XMP payloads among the chunks libpng has parsed so far and copies them into
 * the avifImage. Exif may come from eXIf or from hex text under a raw profile key, XMP from such
 * text or from plain text under its own key; hex is decoded into a temporary buffer, and a leading
 * identifier is skipped when the bytes are stored. Two caller-owned flags carry the progress, so
 * the extraction can run both before and after the rest of the file is read, and the first payload
 * accepted of each kind is kept.
 */
#include <cstdio>
#include <cstring>

#include "avif/io/io_support.h"
#include "avif/io/png_read_detail.h"
#include "avif/io/read_image.h"
#include "avif/io/transforms.h"

namespace {

using lumra::avif_io::kExifHeader;
using lumra::avif_io::kStandardXmpId;
using lumra::avif_io::kStandardXmpIdSize;

constexpr long kMaxRawProfileLength = 2147483646;

// Frees the decoded bytes on every way out of a scope, including the early returns and the
// continue in the text loop.
struct RawData {
  avifRWData data = {nullptr, 0};
  ~RawData() { avifRWDataFree(&data); }
};

bool StartsWith(const avifRWData& data, const void* prefix, size_t size) {
  return data.size >= size && memcmp(data.data, prefix, size) == 0;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Replaces `target` with `source` minus its first `skip` bytes.
bool SetTail(avifRWData* target, const avifRWData& source, size_t skip) {
  return avifRWDataSet(target, source.data + skip, source.size - skip) == AVIF_RESULT_OK;
}

// libpng keeps the length of an iTXt entry in itxt_length and that of tEXt and zTXt entries in
// text_length; the compression value tells which kind it is.
size_t TextLength(const png_text& text) {
  return text.compression >= PNG_ITXT_COMPRESSION_NONE ? text.itxt_length : text.text_length;
}

}  // namespace

// Decodes a text made of a newline, a name line, a line with the byte count, and hex digits. With
// a count of 3 and the digits 4d4d00 the result is the bytes 0x4D, 0x4D, 0x00. `out` is touched
// only on success, when it takes over the decoded buffer.
bool avifCopyRawProfile(const char* text, size_t length, avifRWData* out) {
  if (text == nullptr || length == 0 || text[0] != '\n') {
    fprintf(stderr, "Metadata extraction failed: truncated or malformed raw profile\n");
    return false;
  }
  // The newline that ends the profile name, then the one that ends the count.
  size_t lineEnds[2];
  size_t pos = 1;
  for (size_t& lineEnd : lineEnds) {
    while (pos < length && text[pos] != '\n') {
      if (text[pos] == '\0') {
        fprintf(stderr, "Metadata extraction failed: malformed raw profile, unexpected null character at %zu\n", pos);
        return false;
      }
      ++pos;
    }
    // Both newlines have to lie inside the text, so hexStart below is at most `length` and the
    // subtraction that gives `remaining` cannot wrap.
    if (pos >= length) {
      fprintf(stderr, "Metadata extraction failed: malformed or truncated raw profile\n");
      return false;
    }
    lineEnd = pos++;
  }

  size_t at = lineEnds[0] + 1;
  while (at < lineEnds[1] && (text[at] == ' ' || text[at] == '\t')) ++at;
  long count = 0;
  for (; at < lineEnds[1] && text[at] >= '0' && text[at] <= '9'; ++at) {
    // Saturates instead of overflowing; anything this large is refused below.
    if (count <= kMaxRawProfileLength) count = count * 10 + (text[at] - '0');
  }
  // Stopping before the newline means the line holds something other than blanks followed by
  // digits. An empty count passes here and is refused as 0 below.
  if (at != lineEnds[1]) {
    fprintf(stderr, "Metadata extraction failed: malformed raw profile, expected '\\n' but got '\\x%.2X'\n",
            static_cast<unsigned char>(text[at]));
    return false;
  }
  const size_t hexStart = lineEnds[1] + 1;
  const size_t remaining = length - hexStart;
  // Each byte takes two digits, so a count of 20 needs at least 40 characters after the header.
  // Checking this before the allocation keeps a short text from claiming a huge buffer.
  if (count < 1 || count > kMaxRawProfileLength || static_cast<size_t>(count) > remaining / 2) {
    fprintf(stderr, "Metadata extraction failed: invalid length %ld\n", count);
    return false;
  }

  RawData bytes;
  if (avifRWDataRealloc(&bytes.data, static_cast<size_t>(count)) != AVIF_RESULT_OK) {
    fprintf(stderr, "Metadata extraction failed: out of memory\n");
    return false;
  }
  size_t got = 0;
  pos = hexStart;
  while (got < static_cast<size_t>(count) && length - pos >= 2) {
    // Line breaks are skipped only between pairs; one that splits a pair is refused as an invalid
    // character. Text after the last counted byte is not looked at.
    if (text[pos] == '\n') {
      ++pos;
      continue;
    }
    const int high = HexValue(text[pos]);
    const int low = HexValue(text[pos + 1]);
    if (high < 0 || low < 0) {
      fprintf(stderr, "Metadata extraction failed: invalid character at %zu\n",
              (high < 0 ? pos : pos + 1) - hexStart);
      return false;
    }
    bytes.data.data[got++] = static_cast<uint8_t>((high << 4) | low);
    pos += 2;
  }
  if (got != static_cast<size_t>(count)) {
    fprintf(stderr, "Metadata extraction failed: expected %zu tokens but got %zu\n",
            static_cast<size_t>(count), got);
    return false;
  }
  avifRWDataFree(out);
  *out = bytes.data;
  // Ownership has moved to `out`, so the temporary must forget the pointer or its destructor would
  // free it.
  bytes.data = {nullptr, 0};
  return true;
}

// A flag that is already true means found earlier or not wanted, and that kind is skipped. False
// comes back only after a message, for an empty, malformed or uncopyable payload; finding nothing
// is a success.
bool avifExtractExifAndXMP(png_structp png, png_infop info, avifImage* image, bool* exifDone,
                           bool* xmpDone) {
  if (!*exifDone) {
    png_uint_32 exifSize = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifSize, &exif) != 0) {
      if (exifSize == 0 || exif == nullptr) {
        fprintf(stderr, "Exif extraction failed: empty eXIf chunk\n");
        return false;
      }
      if (avifRWDataSet(&image->exif, exif, exifSize) != AVIF_RESULT_OK) {
        fprintf(stderr, "Exif extraction failed: out of memory\n");
        return false;
      }
      // Reset but not carried into irot/imir: the pixels stay as the PNG stores them.
      (void)avifSetExifOrientation(&image->exif, 1);
      *exifDone = true;
    }
  }

  png_textp texts = nullptr;
  const int textCount = png_get_text(png, info, &texts, nullptr);
  for (int i = 0; i < textCount && (!*exifDone || !*xmpDone); ++i) {
    const png_text& entry = texts[i];
    const char* key = entry.key;
    const size_t length = TextLength(entry);
    if (!*exifDone && strcmp(key, "Raw profile type exif") == 0) {
      RawData raw;
      if (!avifCopyRawProfile(entry.text, length, &raw.data)) return false;
      // The identifier is removed only when bytes follow it, so the stored payload is never empty
      // here.
      const size_t skip = raw.data.size > sizeof(kExifHeader) &&
                                  StartsWith(raw.data, kExifHeader, sizeof(kExifHeader))
                              ? sizeof(kExifHeader)
                              : 0;
      if (!SetTail(&image->exif, raw.data, skip)) {
        fprintf(stderr, "Metadata extraction failed: out of memory\n");
        return false;
      }
      (void)avifSetExifOrientation(&image->exif, 1);
      *exifDone = true;
    } else if (!*xmpDone && strcmp(key, "Raw profile type xmp") == 0) {
      RawData raw;
      if (!avifCopyRawProfile(entry.text, length, &raw.data)) return false;
      const size_t skip = raw.data.size > kStandardXmpIdSize &&
                                  StartsWith(raw.data, kStandardXmpId, kStandardXmpIdSize)
                              ? kStandardXmpIdSize
                              : 0;
      if (!SetTail(&image->xmp, raw.data, skip)) {
        fprintf(stderr, "Metadata extraction failed: out of memory\n");
        return false;
      }
      *xmpDone = true;
    } else if (strcmp(key, "Raw profile type APP1") == 0 ||
               strcmp(key, "Raw profile type app1") == 0) {
      // An APP1 profile may be Exif or XMP, and only its first bytes tell which, so it is decoded
      // before the flags are consulted.
      RawData raw;
      if (!avifCopyRawProfile(entry.text, length, &raw.data)) return false;
      if (!*exifDone && raw.data.size < 7) continue;  // too short to be anything
      if (!*exifDone && StartsWith(raw.data, kExifHeader, sizeof(kExifHeader))) {
        if (!SetTail(&image->exif, raw.data, sizeof(kExifHeader))) {
          fprintf(stderr, "Metadata extraction failed: out of memory\n");
          return false;
        }
        (void)avifSetExifOrientation(&image->exif, 1);
        *exifDone = true;
      } else if (!*xmpDone && raw.data.size >= kStandardXmpIdSize + 1 &&
                 StartsWith(raw.data, kStandardXmpId, kStandardXmpIdSize)) {
        if (!SetTail(&image->xmp, raw.data, kStandardXmpIdSize)) {
          fprintf(stderr, "Metadata extraction failed: out of memory\n");
          return false;
        }
        *xmpDone = true;
      }
    } else if (!*xmpDone && strcmp(key, "XML:com.adobe.xmp") == 0) {
      if (length == 0 || entry.text == nullptr) {
        fprintf(stderr, "XMP extraction failed: empty XML:com.adobe.xmp payload\n");
        return false;
      }
      if (avifImageSetMetadataXMP(image, reinterpret_cast<const uint8_t*>(entry.text), length) !=
          AVIF_RESULT_OK) {
        fprintf(stderr, "XMP extraction failed: out of memory\n");
        return false;
      }
      *xmpDone = true;
    }
  }
  avifImageFixXMP(image);
  return true;
}
