// Small pieces shared by the readers and writers of this folder: owners for an RGB pixel buffer
// and an input file, opening an input or stdin, the RGB view the writers encode, and the
// identifiers that open Exif and XMP payloads.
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

// The stream to read: stdin when `filename` is null, else the opened file, owned by `opened`.
// Null after printing "Can't open <kind> file for read: <name>" when the file cannot be opened.
FILE* OpenInputOrStdin(const char* filename, const char* kind, InputFile* opened);

// Converts `image` into `pixels` (whose format and depth the caller has set) and applies the
// image's clean aperture, rotation and mirror, leaving the result in `view`. Invalid transforms
// are ignored with a warning. False after printing a message naming `filename`.
bool ConvertToTransformedRgb(const avifImage* image, const char* filename, RgbPixels* pixels,
                             avifRGBImage* view);

// "Exif" and two NULs, in front of an Exif payload in JPEG APP1 segments and PNG raw profiles.
inline constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
// The XMP namespace URIs that open standard and extended XMP segments; the sizes include the
// terminating NUL, which is part of the identifier.
inline constexpr char kStandardXmpId[] = "http://ns.adobe.com/xap/1.0/";
inline constexpr size_t kStandardXmpIdSize = sizeof(kStandardXmpId);  // 29
inline constexpr char kExtendedXmpId[] = "http://ns.adobe.com/xmp/extension/";
inline constexpr size_t kExtendedXmpIdSize = sizeof(kExtendedXmpId);  // 35

}  // namespace lumra::avif_io
