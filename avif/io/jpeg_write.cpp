#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "avif/io/jpeg_icc.h"
#include "avif/io/io_support.h"
#include "avif/io/jpeg_io.h"
#include "avif/io/transforms.h"
#include "common/output_file.h"
#include "common/setjmp_bridge.h"

namespace {

using lumra::avif_io::kExifHeader;
using lumra::avif_io::kStandardXmpId;
using lumra::avif_io::kStandardXmpIdSize;
using lumra::avif_io::RgbPixels;

// A marker segment holds at most 65533 data bytes.
constexpr size_t kMaxSegmentData = 65533;
// The largest packet that readers expect in the one standard XMP segment.
constexpr size_t kMaxXmpSize = 65502;

struct Compressor {
  jpeg_compress_struct cinfo;
  lumra::JpegErrorManager errors;
  bool created = false;
  Compressor() { memset(&cinfo, 0, sizeof(cinfo)); }
  ~Compressor() {
    if (created) jpeg_destroy_compress(&cinfo);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
};

// The Exif header followed by the payload from its TIFF header on, with orientation 1 (the
// pixels are written already oriented). False after a message.
bool PrepareExif(const avifImage* image, std::vector<uint8_t>* segmentData) {
  size_t tiffOffset = 0;
  const avifResult found = avifGetExifTiffHeaderOffset(image->exif.data, image->exif.size, &tiffOffset);
  if (found != AVIF_RESULT_OK) {
    fprintf(stderr, "Error writing JPEG metadata: %s\n", avifResultToString(found));
    return false;
  }
  try {
    segmentData->assign(kExifHeader, kExifHeader + sizeof(kExifHeader));
    segmentData->insert(segmentData->end(), image->exif.data + tiffOffset,
                        image->exif.data + image->exif.size);
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "Error writing JPEG metadata: out of memory\n");
    return false;
  }
  avifRWData payload = {segmentData->data() + sizeof(kExifHeader),
                        segmentData->size() - sizeof(kExifHeader)};
  const avifResult oriented = avifSetExifOrientation(&payload, 1);
  if (oriented != AVIF_RESULT_OK && oriented != AVIF_RESULT_INVALID_EXIF_PAYLOAD &&
      oriented != AVIF_RESULT_NOT_IMPLEMENTED) {
    fprintf(stderr, "Error writing JPEG metadata: %s\n", avifResultToString(oriented));
    return false;
  }
  return true;
}

// The standard XMP segment; left empty when there is no XMP or it is too big for one segment
// (`dropped` then tells the writer to say so in its turn).
bool PrepareXmp(const avifImage* image, std::vector<uint8_t>* segmentData, bool* dropped) {
  *dropped = false;
  if (image->xmp.size == 0) return true;
  if (image->xmp.size > kMaxXmpSize) {
    *dropped = true;
    return true;
  }
  try {
    segmentData->assign(kStandardXmpId, kStandardXmpId + kStandardXmpIdSize);
    segmentData->insert(segmentData->end(), image->xmp.data, image->xmp.data + image->xmp.size);
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "Error writing JPEG metadata: out of memory\n");
    return false;
  }
  return true;
}

// Runs inside the error guard.
void Compress(j_compress_ptr cinfo, FILE* file, const avifRGBImage* view, int quality,
              const avifImage* image, const std::vector<uint8_t>& exif,
              const std::vector<uint8_t>& xmp, bool xmpDropped) {
  jpeg_stdio_dest(cinfo, file);
  cinfo->image_width = view->width;
  cinfo->image_height = view->height;
  const bool gray = view->format == AVIF_RGB_FORMAT_GRAY;
  cinfo->input_components = gray ? 1 : 3;
  cinfo->in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);

  if (image->icc.size > 0) {
    // A profile too large to be numbered in chunks is dropped with a warning; one beyond 32 bits
    // is passed as the largest length rather than truncated to a small one.
    const unsigned int iccLength =
        image->icc.size > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(image->icc.size);
    (void)write_icc_profile(cinfo, image->icc.data, iccLength);
  }
  // Whole pieces first, then the rest: only the first piece starts with the Exif header.
  for (size_t at = 0; at < exif.size(); at += kMaxSegmentData) {
    const size_t piece = exif.size() - at < kMaxSegmentData ? exif.size() - at : kMaxSegmentData;
    jpeg_write_marker(cinfo, JPEG_APP0 + 1, exif.data() + at, static_cast<unsigned int>(piece));
  }
  if (xmpDropped) {
    fprintf(stderr, "Warning writing JPEG metadata: XMP payload is too big and was dropped\n");
  } else if (!xmp.empty()) {
    jpeg_write_marker(cinfo, JPEG_APP0 + 1, xmp.data(), static_cast<unsigned int>(xmp.size()));
  }

  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = view->pixels + static_cast<size_t>(cinfo->next_scanline) * view->rowBytes;
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
}

}  // namespace

bool avifJPEGWrite(const char* filename, const avifImage* image, int quality,
                   avifChromaUpsampling chromaUpsampling) {
  // Everything with a destructor lives out here, beyond the reach of libjpeg's error jump.
  Compressor compressor;
  RgbPixels pixels;
  std::vector<uint8_t> exif;
  std::vector<uint8_t> xmp;
  lumra::OutputFile out;

  avifRGBImageSetDefaults(&pixels.rgb, image);
  pixels.rgb.depth = 8;
  pixels.rgb.chromaUpsampling = chromaUpsampling;
  pixels.rgb.format =
      image->yuvFormat == AVIF_PIXEL_FORMAT_YUV400 ? AVIF_RGB_FORMAT_GRAY : AVIF_RGB_FORMAT_RGB;
  avifRGBImage view;
  if (!lumra::avif_io::ConvertToTransformedRgb(image, filename, &pixels, &view)) return false;

  if (image->exif.size > 0 && !PrepareExif(image, &exif)) return false;
  bool xmpDropped = false;
  if (!PrepareXmp(image, &xmp, &xmpDropped)) return false;

  if (!out.Open(filename)) {
    fprintf(stderr, "Can't open JPEG file for write: %s\n", filename);
    return false;
  }
  j_compress_ptr cinfo = &compressor.cinfo;
  lumra::InstallJpegErrorManager(reinterpret_cast<j_common_ptr>(cinfo), &compressor.errors);
  if (!lumra::JpegGuard(&compressor.errors, [&] {
        jpeg_create_compress(cinfo);
        compressor.created = true;
        Compress(cinfo, out.stream(), &view, quality, image, exif, xmp, xmpDropped);
      })) {
    return false;
  }
  // A failed flush or close (a full disk) leaves a truncated file: that is a failed write.
  if (!out.Close()) {
    fprintf(stderr, "Can't write JPEG file: %s\n", filename);
    return false;
  }
  printf("Wrote JPEG: %s\n", filename);
  return true;
}
