// Small pieces shared by the readers and writers of this folder: owners for an RGB pixel buffer
// and an input file, and the identifiers that open Exif and XMP payloads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <avif/avif.h>

namespace lumra::avif_io {

// An avifRGBImage whose pixels (if allocated) are freed with it.
struct RgbPixels {
  avifRGBImage rgb;
  RgbPixels() { memset(&rgb, 0, sizeof(rgb)); }
  ~RgbPixels() { avifRGBImageFreePixels(&rgb); }
  RgbPixels(const RgbPixels&) = delete;
  RgbPixels& operator=(const RgbPixels&) = delete;
};

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using InputFile = std::unique_ptr<FILE, FileCloser>;

// "Exif" and two NULs, in front of an Exif payload in JPEG APP1 segments and PNG raw profiles.
inline constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
// The XMP namespace URIs that open standard and extended XMP segments; the sizes include the
// terminating NUL, which is part of the identifier.
inline constexpr char kStandardXmpId[] = "http://ns.adobe.com/xap/1.0/";
inline constexpr size_t kStandardXmpIdSize = sizeof(kStandardXmpId);  // 29
inline constexpr char kExtendedXmpId[] = "http://ns.adobe.com/xmp/extension/";
inline constexpr size_t kExtendedXmpIdSize = sizeof(kExtendedXmpId);  // 35

}  // namespace lumra::avif_io
