/*
 * Writes one avifImage to a PNG file through libpng. The rows come either straight from the Y
 * plane of an 8-bit full-range gray image or from a conversion that also applies crop, rotation
 * and mirror; both paths fill the same row description, from which a table of row pointers is
 * built. C++ work that allocates is finished first, because libpng reports errors by a long jump
 * that would skip destructors. The writing calls then run inside one guard, and success is
 * reported after the file has closed.
 */
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <png.h>

#include "avif/io/io_support.h"
#include "avif/io/png_io.h"
#include "avif/io/transforms.h"
#include "common/output_file.h"
#include "common/setjmp_bridge.h"

namespace {

// Owns libpng's two write structures, so an early return from avifPNGWrite frees whatever exists
// by then. Both pointers start null because the info structure is created second and either
// creation can fail.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() {
    if (png != nullptr) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

// What the rows of the file come from and how they are described.
struct PixelSource {
  // Borrowed, not owned: it points into the image's Y plane or the converted pixels, which must
  // stay alive until the write ends.
  const uint8_t* pixels = nullptr;
  // Distance in bytes between row starts; with padded rows it exceeds width times pixel size.
  size_t rowBytes = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int colorType = PNG_COLOR_TYPE_GRAY;
};

using lumra::avif_io::RgbPixels;

// Any of these means the stored Y plane is not yet the picture to show, which rules out the direct
// gray path.
constexpr avifTransformFlags kOutputTransforms =
    AVIF_TRANSFORM_CLAP | AVIF_TRANSFORM_IROT | AVIF_TRANSFORM_IMIR;

// Metadata copies prepared before libpng runs, so that nothing needing a destructor is created
// inside its error guard.
struct Metadata {
  std::vector<uint8_t> exif;
  std::vector<char> xmp;  // NUL-terminated; the chunk's length excludes the NUL
  // Uninitialised unless there is XMP, so it may be read only when xmp is not empty. Its text
  // pointer refers to xmp's buffer, which must not be resized afterwards.
  png_text xmpText;
};

bool PrepareMetadata(const avifImage* image, Metadata* metadata) {
  if (image->exif.size > 0) {
    // The size is later narrowed to png_uint_32 for the chunk, so a larger payload would be cut
    // short.
    if (image->exif.size > UINT32_MAX) {
      fprintf(stderr, "Error writing PNG: Exif metadata is too big\n");
      return false;
    }
    try {
      metadata->exif.assign(image->exif.data, image->exif.data + image->exif.size);
    } catch (const std::bad_alloc&) {
      fprintf(stderr, "Error writing PNG metadata: out of memory\n");
      return false;
    }
    // The pixels are written already oriented.
    avifRWData copy = {metadata->exif.data(), metadata->exif.size()};
    // Works on the vector's own buffer, leaving the source image's Exif as it was. An unparsable
    // payload or an unavailable implementation is tolerated: the Exif is then still written.
    const avifResult oriented = avifSetExifOrientation(&copy, 1);
    if (oriented != AVIF_RESULT_OK && oriented != AVIF_RESULT_INVALID_EXIF_PAYLOAD &&
        oriented != AVIF_RESULT_NOT_IMPLEMENTED) {
      fprintf(stderr, "Error writing PNG metadata: %s\n", avifResultToString(oriented));
      return false;
    }
  }
  if (image->xmp.size > 0) {
    // One byte is added for the NUL, and SIZE_MAX + 1 would wrap to 0.
    if (image->xmp.size == SIZE_MAX) {
      fprintf(stderr, "Error writing PNG: XMP metadata is too big\n");
      return false;
    }
    try {
      metadata->xmp.assign(image->xmp.data, image->xmp.data + image->xmp.size);
      metadata->xmp.push_back('\0');
    } catch (const std::bad_alloc&) {
      fprintf(stderr, "Error writing PNG: out of memory\n");
      return false;
    }
    // Clears the fields not set below, since libpng reads the structure as a whole.
    memset(&metadata->xmpText, 0, sizeof(metadata->xmpText));
    metadata->xmpText.compression = PNG_ITXT_COMPRESSION_NONE;
    metadata->xmpText.key = const_cast<char*>("XML:com.adobe.xmp");
    metadata->xmpText.text = metadata->xmp.data();
    metadata->xmpText.itxt_length = image->xmp.size;
    metadata->xmpText.lang = const_cast<char*>("");
    metadata->xmpText.lang_key = const_cast<char*>("");
  }
  return true;
}

// Runs inside the error guard.
void SetColorChunks(png_structp png, png_infop info, const avifImage* image) {
  // An ICC profile takes precedence: with one present, no sRGB, gAMA, cHRM or cICP chunk is
  // written.
  if (image->icc.size > 0) {
    png_set_iCCP(png, info, "zizodur", 0, image->icc.data,
                 static_cast<png_uint_32>(image->icc.size));
    return;
  }
  if (image->colorPrimaries == AVIF_COLOR_PRIMARIES_BT709 &&
      image->transferCharacteristics == AVIF_TRANSFER_CHARACTERISTICS_SRGB) {
    png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    return;
  }
  if (image->colorPrimaries != AVIF_COLOR_PRIMARIES_UNKNOWN &&
      image->colorPrimaries != AVIF_COLOR_PRIMARIES_UNSPECIFIED) {
    float p[8];
    avifColorPrimariesGetValues(image->colorPrimaries, p);
    // The values come as red, green, blue, white, while libpng wants white first, hence p[6] and
    // p[7] at the front.
    png_set_cHRM(png, info, p[6], p[7], p[0], p[1], p[2], p[3], p[4], p[5]);
  }
  float gamma;
  if (avifTransferCharacteristicsGetGamma(image->transferCharacteristics, &gamma) ==
      AVIF_RESULT_OK) {
    // PNG stores the encoding exponent, the inverse of the display gamma: 2.2 is written as about
    // 0.4545. Transfer curves without a simple gamma get no gAMA chunk.
    png_set_gAMA(png, info, 1.0 / gamma);
  }
}

// Runs inside the error guard.
void WritePng(png_structp png, png_infop info, FILE* file, int compressionLevel,
              const PixelSource& source, uint32_t depth, const avifImage* image,
              Metadata& metadata, png_bytepp rows) {
  png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
  // A negative level keeps libpng's default.
  if (compressionLevel >= 0) png_set_compression_level(png, compressionLevel);
  png_init_io(png, file);
  png_set_IHDR(png, info, source.width, source.height, static_cast<int>(depth), source.colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  SetColorChunks(png, info, image);
  if (!metadata.exif.empty()) {
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(metadata.exif.size()), metadata.exif.data());
  }
  if (!metadata.xmp.empty()) png_set_text(png, info, &metadata.xmpText, 1);
  png_write_info(png, info);
  // PNG samples are full-range RGB or gray, so the last two bytes are fixed at matrix 0 and full
  // range 1. BT.709 primaries with the sRGB transfer give 1, 13, 0, 1.
  if (image->icc.size == 0) {
    // Written by hand after the other header chunks and before the image data; libpng would emit
    // its own copy if it were set through the info structure.
    const png_byte cicp[4] = {static_cast<png_byte>(image->colorPrimaries & 0xFF),
                              static_cast<png_byte>(image->transferCharacteristics & 0xFF), 0, 1};
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("cICP"), cicp, sizeof(cicp));
  }
  // PNG stores 16-bit samples big-endian, while the rows hold them in host order.
  if (depth > 8 && std::endian::native == std::endian::little) png_set_swap(png);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
}

}  // namespace

bool avifPNGWrite(const char* filename, const avifImage* image, uint32_t requestedDepth,
                  avifChromaUpsampling chromaUpsampling, int compressionLevel) {
  // Everything with a destructor lives out here, beyond the reach of libpng's error jump.
  RgbPixels pixels;
  PngWriter writer;
  Metadata metadata;
  std::unique_ptr<png_bytep[]> rows;
  lumra::OutputFile out;

  // With no requested depth, 8-bit sources stay at 8 and deeper ones, such as 10 or 12 bits, go to
  // 16.
  uint32_t depth = requestedDepth ? requestedDepth : (image->depth <= 8 ? 8 : 16);
  if (image->matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_YCGCO_RO) {
    fprintf(stderr,
            "AVIF_MATRIX_COEFFICIENTS_YCGCO_RO cannot be used with PNG because it has an even bit "
            "depth.\n");
    return false;
  }
  // This matrix carries 8-bit RGB losslessly in 10-bit YCgCo, so 10 in and 8 out is the one
  // pairing accepted.
  if (image->matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_YCGCO_RE) {
    if (image->depth != 10) {
      fprintf(stderr, "avif->depth must be 10 bits and not %u.\n", image->depth);
      return false;
    }
    if (requestedDepth != 0 && requestedDepth != 8) {
      fprintf(stderr, "Cannot request %u bits for YCgCo-Re as it only works for 8 bits.\n",
              requestedDepth);
      return false;
    }
    depth = 8;
  }

  PixelSource source;
  const bool hasAlphaPlane = image->alphaPlane != nullptr && image->alphaRowBytes > 0;
  // Limited-range gray must be expanded by the conversion, or black would come out at 16.
  const bool directGray = image->yuvFormat == AVIF_PIXEL_FORMAT_YUV400 && !hasAlphaPlane &&
                          image->depth == 8 && depth == 8 &&
                          (image->transformFlags & kOutputTransforms) == 0 &&
                          image->yuvRange == AVIF_RANGE_FULL;
  // No copy is made here: the rows are read from the image's own plane.
  if (directGray) {
    source.pixels = image->yuvPlanes[AVIF_CHAN_Y];
    source.rowBytes = image->yuvRowBytes[AVIF_CHAN_Y];
    source.width = image->width;
    source.height = image->height;
    source.colorType = PNG_COLOR_TYPE_GRAY;
  } else {
    avifRGBImageSetDefaults(&pixels.rgb, image);
    pixels.rgb.depth = depth;
    if (image->yuvFormat == AVIF_PIXEL_FORMAT_YUV400) {
      pixels.rgb.format = hasAlphaPlane ? AVIF_RGB_FORMAT_GRAYA : AVIF_RGB_FORMAT_GRAY;
      source.colorType = hasAlphaPlane ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
    } else {
      pixels.rgb.chromaUpsampling = chromaUpsampling;
      // A colour image whose alpha is opaque throughout is written without an alpha channel,
      // whereas a gray image keeps alpha whenever the plane exists.
      const bool opaque = avifImageIsOpaque(image);
      pixels.rgb.format = opaque ? AVIF_RGB_FORMAT_RGB : AVIF_RGB_FORMAT_RGBA;
      source.colorType = opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    }
    // Size and stride are taken from the view, not the image, because a crop or a quarter turn
    // changes them. The view may go out of scope here; pixels is declared at function level and
    // does not.
    avifRGBImage view;
    if (!lumra::avif_io::ConvertToTransformedRgb(image, filename, &pixels, &view)) return false;
    source.pixels = view.pixels;
    source.rowBytes = view.rowBytes;
    source.width = view.width;
    source.height = view.height;
  }

  // Done before the file is opened, so that bad metadata does not touch an existing output file.
  if (!PrepareMetadata(image, &metadata)) return false;

  if (!out.Open(filename)) {
    fprintf(stderr, "Can't open PNG file for write: %s\n", filename);
    return false;
  }
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (writer.png == nullptr) {
    fprintf(stderr, "Cannot init libpng (png): %s\n", filename);
    return false;
  }
  png_set_benign_errors(writer.png, 1);
  writer.info = png_create_info_struct(writer.png);
  if (writer.info == nullptr) {
    fprintf(stderr, "Cannot init libpng (info): %s\n", filename);
    return false;
  }
  // The non-throwing form returns null on failure, which the check below depends on. The table
  // uses the source height, which can differ from image->height.
  rows.reset(new (std::nothrow) png_bytep[source.height]);
  if (!rows) {
    fprintf(stderr, "Error writing PNG: memory allocation failure");
    return false;
  }
  for (uint32_t y = 0; y < source.height; ++y) {
    // The cast satisfies libpng's non-const row type; libpng copies a row before transforming it,
    // so the image is not modified.
    rows[y] = const_cast<png_bytep>(source.pixels + y * source.rowBytes);
  }
  png_structp png = writer.png;
  png_infop info = writer.info;
  png_bytepp rowTable = rows.get();
  // False means libpng raised an error inside the callback. Objects with destructors must stay
  // outside it, since the jump would skip their cleanup.
  if (!lumra::PngGuard(png, [&] {
        WritePng(png, info, out.stream(), compressionLevel, source, depth, image, metadata,
                 rowTable);
      })) {
    fprintf(stderr, "Error writing PNG: %s\n", filename);
    return false;
  }
  // A failed flush or close (a full disk) leaves a truncated file: that is a failed write.
  if (!out.Close()) {
    fprintf(stderr, "Error writing PNG: %s\n", filename);
    return false;
  }
  printf("Wrote PNG: %s\n", filename);
  return true;
}
