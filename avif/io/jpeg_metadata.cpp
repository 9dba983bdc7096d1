/*
 * Picks Exif and XMP out of a JPEG's APP1 payloads and stores them in the avifImage. Both
 * extractors walk the same borrowed segment list, recognise their own entries by the leading
 * identifier and skip the rest. Exif must fit in one segment, whereas XMP may have one standard
 * packet plus extended pieces that are put together by offset and appended after it. A list
 * without metadata is a success that leaves the image alone, while malformed metadata prints a
 * message and returns false.
 */
#include "avif/io/jpeg_metadata.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "avif/io/io_support.h"
#include "avif/io/transforms.h"
#include "common/checked_size.h"

namespace lumra::avif_io {
namespace {

constexpr size_t kGuidSize = 32;
// Identifier, GUID, full length and offset precede each extended piece.
constexpr size_t kExtendedHeaderSize = kExtendedXmpIdSize + kGuidSize + 4 + 4;  // 75
constexpr char kHasExtendedXmp[] = "xmpNote:HasExtendedXMP";
// Either way of naming the GUID in the standard packet is this long.
constexpr size_t kGuidReferenceSize = 56;

bool StartsWith(const JpegSegment& segment, const void* prefix, size_t size) {
  return segment.size >= size && memcmp(segment.data, prefix, size) == 0;
}

// The cast matters for the top byte: shifted by 24 as a signed int, a value of 0x80 or more would
// not fit. The lower shifts do.
uint32_t ReadBigEndian32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

bool IsHexDigit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool Contains(const uint8_t* data, size_t size, const std::string& needle) {
  return std::search(data, data + size, needle.begin(), needle.end()) != data + size;
}

// True when the standard packet names `guid` in attribute or element form.
bool ReferencesGuid(const uint8_t* packet, size_t size, const uint8_t* guid) {
  // Both forms come to 56 bytes: the 22-character name plus an equals sign and quote, or plus two
  // angle brackets, makes 24, and the GUID adds 32. The match is byte for byte, so letter case in
  // the GUID counts.
  if (size < kGuidReferenceSize) return false;
  const std::string id(reinterpret_cast<const char*>(guid), kGuidSize);
  return Contains(packet, size, std::string(kHasExtendedXmp) + "=\"" + id) ||
         Contains(packet, size, "<" + std::string(kHasExtendedXmp) + ">" + id);
}

}  // namespace

bool ExtractJpegExif(const std::vector<JpegSegment>& app1, uint32_t sizeLimit,
                     const char* displayName, avifImage* image) {
  bool found = false;
  // The loop runs on after a match so that a second Exif segment is noticed. By then the first is
  // already stored, so a false return can leave the image changed.
  for (const JpegSegment& segment : app1) {
    if (segment.size <= sizeof(kExifHeader) || !StartsWith(segment, kExifHeader, sizeof(kExifHeader))) {
      continue;
    }
    if (found) {
      fprintf(stderr,
              "Exif extraction failed: unsupported Exif split into multiple segments or invalid "
              "multiple Exif segments\n");
      return false;
    }
    found = true;
    const size_t payloadSize = segment.size - sizeof(kExifHeader);
    if (payloadSize > sizeLimit) {
      fprintf(stderr,
              "Setting Exif metadata failed: Exif size is too large (%u > %u bytes): %s\n",
              static_cast<unsigned>(payloadSize), sizeLimit, displayName);
      return false;
    }
    // Also carries the Exif orientation into the image's irot/imir.
    if (avifImageSetMetadataExif(image, segment.data + sizeof(kExifHeader), payloadSize) !=
        AVIF_RESULT_OK) {
      fprintf(stderr, "Setting Exif metadata failed: %s (out of memory)\n", displayName);
      return false;
    }
    // The orientation now lives in irot/imir; leaving it in the Exif would apply it twice.
    (void)avifSetExifOrientation(&image->exif, 1);
  }
  return true;
}

bool ExtractJpegXMP(const std::vector<JpegSegment>& app1, uint32_t sizeLimit,
                    const char* displayName, avifImage* image) {
  // The standard packet is found before the extended pieces are examined, because its size counts
  // towards their limit and it may come later in the list.
  const JpegSegment* standard = nullptr;
  for (const JpegSegment& segment : app1) {
    if (segment.size <= kStandardXmpIdSize || !StartsWith(segment, kStandardXmpId, kStandardXmpIdSize)) {
      continue;
    }
    if (standard != nullptr) {
      fprintf(stderr, "XMP extraction failed: invalid multiple standard XMP segments\n");
      return false;
    }
    standard = &segment;
  }
  const uint8_t* standardPacket = standard ? standard->data + kStandardXmpIdSize : nullptr;
  const size_t standardSize = standard ? standard->size - kStandardXmpIdSize : 0;

  // An entry with nothing after the 35-byte identifier is ignored, but one of 36 to 74 bytes
  // counts as a truncated piece and fails below.
  auto isExtended = [](const JpegSegment& segment) {
    return segment.size > kExtendedXmpIdSize &&
           StartsWith(segment, kExtendedXmpId, kExtendedXmpIdSize);
  };
  // The pieces can cover no more than the bytes they hold, which bounds the reassembly buffer by
  // the file's size whatever the segments claim.
  uint64_t bytesPresent = 0;
  for (const JpegSegment& segment : app1) {
    // Shorter segments are left out so that the subtraction cannot wrap.
    if (isExtended(segment) && segment.size >= kExtendedHeaderSize) {
      bytesPresent += segment.size - kExtendedHeaderSize;
    }
  }

  bool haveExtended = false;
  bool incomplete = false;  // the pieces present cannot cover the packet: nothing is copied
  const uint8_t* guid = nullptr;
  uint32_t fullLength = 0;
  std::unique_ptr<uint8_t[]> extended;
  std::unique_ptr<bool[]> covered;
  for (const JpegSegment& segment : app1) {
    if (!isExtended(segment)) continue;
    if (standard == nullptr) {
      fprintf(stderr,
              "XMP extraction failed: extended XMP segment found, missing standard XMP segment\n");
      return false;
    }
    if (segment.size < kExtendedHeaderSize) {
      fprintf(stderr, "XMP extraction failed: truncated extended XMP segment\n");
      return false;
    }
    const uint8_t* pieceGuid = segment.data + kExtendedXmpIdSize;
    if (!std::all_of(pieceGuid, pieceGuid + kGuidSize, IsHexDigit)) {
      fprintf(stderr, "XMP extraction failed: invalid XMP segment GUID\n");
      return false;
    }
    const uint32_t pieceFullLength = ReadBigEndian32(pieceGuid + kGuidSize);
    const uint32_t offset = ReadBigEndian32(pieceGuid + kGuidSize + 4);
    const uint8_t* piece = segment.data + kExtendedHeaderSize;
    const size_t pieceSize = segment.size - kExtendedHeaderSize;
    // Summing in 64 bits keeps a claimed length near 4 GiB from wrapping under the limit.
    if (static_cast<uint64_t>(pieceFullLength) + standardSize > sizeLimit) {
      fprintf(stderr, "XMP extraction failed: total XMP size is too large (%u + %u > %u bytes): %s\n",
              static_cast<unsigned>(standardSize), pieceFullLength, sizeLimit, displayName);
      return false;
    }
    // The copy and the flag updates below rely on the piece lying within the full length.
    if (pieceSize == 0 || !RangeFits(offset, pieceSize, pieceFullLength)) {
      fprintf(stderr, "XMP extraction failed: invalid extended XMP segment size or offset\n");
      return false;
    }
    if (!haveExtended) {
      // The first piece fixes the GUID and length for the rest. If two 400-byte pieces claim a
      // full length of 1000, just 800 bytes are present, so no buffers are allocated and the
      // failure is reported after the loop.
      incomplete = pieceFullLength > bytesPresent;
      if (!incomplete) {
        extended.reset(new (std::nothrow) uint8_t[pieceFullLength]);
        covered.reset(new (std::nothrow) bool[pieceFullLength]());
        if (!extended || !covered) {
          fprintf(stderr, "XMP extraction failed: out of memory\n");
          return false;
        }
      }
      haveExtended = true;
      guid = pieceGuid;
      fullLength = pieceFullLength;
    } else {
      if (memcmp(guid, pieceGuid, kGuidSize) != 0) {
        fprintf(stderr, "XMP extraction failed: extended XMP segment GUID mismatch\n");
        return false;
      }
      if (pieceFullLength != fullLength) {
        fprintf(stderr, "XMP extraction failed: extended XMP total size mismatch\n");
        return false;
      }
    }
    if (incomplete) continue;  // the later pieces are still checked
    // There is one flag per packet byte, so pieces may arrive in any order. For a length of 1000,
    // a piece of 400 bytes at 600 and one of 600 bytes at 0 set each flag once.
    bool* range = covered.get() + offset;
    if (std::find(range, range + pieceSize, true) != range + pieceSize) {
      fprintf(stderr, "XMP extraction failed: overlapping extended XMP segments\n");
      return false;
    }
    memcpy(extended.get() + offset, piece, pieceSize);
    std::fill(range, range + pieceSize, true);
  }

  if (haveExtended) {
    // `incomplete` has to be tested first, since `covered` is null in that case.
    if (incomplete ||
        std::find(covered.get(), covered.get() + fullLength, false) != covered.get() + fullLength) {
      fprintf(stderr, "XMP extraction failed: missing extended XMP segments\n");
      return false;
    }
    // The GUID ties the pieces to this standard packet; without the reference they could belong to
    // another one.
    if (!ReferencesGuid(standardPacket, standardSize, guid)) {
      fprintf(stderr, "XMP extraction failed: standard and extended XMP GUID mismatch\n");
      return false;
    }
    fprintf(stderr, "WARNING: must be compiled with libxml2 to copy extended XMP properly\n");
    // Sizes are bounded by the limit checked above, so the sum fits.
    if (avifRWDataRealloc(&image->xmp, standardSize + fullLength) != AVIF_RESULT_OK) {
      fprintf(stderr, "XMP copy failed: out of memory\n");
      return false;
    }
    // The two packets are stored back to back, standard first, and are not merged into one
    // document.
    memcpy(image->xmp.data, standardPacket, standardSize);
    memcpy(image->xmp.data + standardSize, extended.get(), fullLength);
  } else if (standard != nullptr) {
    if (avifImageSetMetadataXMP(image, standardPacket, standardSize) != AVIF_RESULT_OK) {
      fprintf(stderr, "XMP extraction failed: out of memory\n");
      return false;
    }
  }
  return true;
}

}  // namespace lumra::avif_io
