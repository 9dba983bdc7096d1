/*
 * Decodes a PNG through libpng into 8 or 16-bit samples, converts these to the planes of an
 * avifImage and adds colour information, Exif and XMP. The signature is checked first, then the
 * header chunks are read and libpng's transforms set; format, depth and colour description are
 * settled from them before the pixels are read and converted. The libpng calls that read the
 * stream run inside PngGuard, whose false result ends the read. Metadata is collected after the
 * pixels and, if something is still missing, once more after the rest of the file.
 */
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "avif/io/icc_generate.h"
#include "avif/io/io_support.h"
#include "avif/io/png_io.h"
#include "avif/io/png_read_detail.h"
#include "common/setjmp_bridge.h"

namespace {

using lumra::avif_io::InputFile;
using lumra::avif_io::RgbPixels;

constexpr size_t kSignatureSize = 8;

// Releases libpng's structures on each return from ReadPng; `info` stays null if its creation
// failed, and then only `png` is destroyed.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() {
    if (png != nullptr) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void WarnAboutCicpExtras(int matrixCoefficients, int fullRangeFlag) {
  if (matrixCoefficients != 0) {
    fprintf(stderr, "Warning: Unsupported PNG CICP matrix coefficients value %d. Expected to be 0.\n",
            matrixCoefficients);
  }
  if (fullRangeFlag != 1) {
    fprintf(stderr, "Warning: Unsupported PNG CICP full range flag value %d. Expected to be 1.\n",
            fullRangeFlag);
  }
}

// The colour description chunks, first rule that applies wins. False after a message.
bool ReadColorDescription(png_structp png, png_infop info, const avifPNGReadContext& context,
                          bool grayPng, const char* name, avifImage* image) {
  png_byte primaries, transfer, matrix, fullRange;
  if (png_get_cICP(png, info, &primaries, &transfer, &matrix, &fullRange) != 0) {
    image->colorPrimaries = static_cast<avifColorPrimaries>(primaries);
    image->transferCharacteristics = static_cast<avifTransferCharacteristics>(transfer);
    WarnAboutCicpExtras(matrix, fullRange);
    return true;
  }
  if (context.cicpSeen) return true;  // the callback has taken it already

  png_charp iccName = nullptr;
  int compression = 0;
  png_bytep iccData = nullptr;
  png_uint_32 iccSize = 0;
  // The colour type of the PNG stands for the kind of profile, whose content is not inspected.
  // image->yuvFormat must already be resolved, since a gray profile is refused for colour output
  // and a colour one for YUV400.
  if (png_get_iCCP(png, info, &iccName, &compression, &iccData, &iccSize) != 0) {
    if (grayPng && image->yuvFormat != AVIF_PIXEL_FORMAT_YUV400) {
      fprintf(stderr,
              "The image contains a gray ICC profile which is incompatible with the requested "
              "output format YUV (color). Pass --ignore-icc to discard the ICC profile.\n");
      return false;
    }
    if (!grayPng && image->yuvFormat == AVIF_PIXEL_FORMAT_YUV400) {
      fprintf(stderr,
              "The image contains a color ICC profile which is incompatible with the requested "
              "output format YUV400 (grayscale). Pass --ignore-icc to discard the ICC profile.\n");
      return false;
    }
    if (avifImageSetProfileICC(image, iccData, iccSize) != AVIF_RESULT_OK) {
      fprintf(stderr, "Setting ICC profile failed: out of memory.\n");
      return false;
    }
    return true;
  }

  int intent;
  if (png_get_sRGB(png, info, &intent) != 0) {
    image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
    image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
    return true;
  }

  // With gAMA or cHRM alone, the missing half of a generated profile is filled with gamma 2.2 or
  // the BT.709 primaries. gAMA stores the encoding exponent, so a file value of 0.45455 becomes
  // 2.2.
  bool needIcc = false;
  float gamma = 2.2f;
  double fileGamma;
  if (png_get_gAMA(png, info, &fileGamma) != 0) {
    gamma = static_cast<float>(1.0 / fileGamma);
    image->transferCharacteristics = avifTransferCharacteristicsFindByGamma(gamma);
    needIcc |= image->transferCharacteristics == AVIF_TRANSFER_CHARACTERISTICS_UNKNOWN;
  }
  float chromaticities[8];
  double wx, wy, rx, ry, gx, gy, bx, by;
  if (png_get_cHRM(png, info, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by) != 0) {
    // libpng returns the white point first, but the array holds red, green, blue, then white, so
    // the gray profile below gets its white point from index 6.
    const double values[8] = {rx, ry, gx, gy, bx, by, wx, wy};
    for (int i = 0; i < 8; ++i) chromaticities[i] = static_cast<float>(values[i]);
    image->colorPrimaries = avifColorPrimariesFind(chromaticities, nullptr);
    needIcc |= image->colorPrimaries == AVIF_COLOR_PRIMARIES_UNKNOWN;
  } else {
    avifColorPrimariesGetValues(AVIF_COLOR_PRIMARIES_BT709, chromaticities);
  }
  // One value without a CICP match is enough to reset both, so that a matching half is not left
  // beside the profile. A failed generation only warns, and the read goes on with both
  // unspecified.
  if (needIcc) {
    image->colorPrimaries = AVIF_COLOR_PRIMARIES_UNSPECIFIED;
    image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED;
    fprintf(stderr,
            "INFO: legacy PNG color space information found in file %s not matching any CICP "
            "value. zizodur is generating an ICC profile for it. Use --ignore-profile to ignore "
            "color space information instead (may affect the colors of the encoded AVIF "
            "image).\n",
            name);
    const bool generated = image->yuvFormat == AVIF_PIXEL_FORMAT_YUV400
                               ? avifGenerateGrayICC(&image->icc, gamma, &chromaticities[6])
                               : avifGenerateRGBICC(&image->icc, gamma, chromaticities);
    if (!generated) {
      fprintf(stderr,
              "WARNING: zizodur could not generate an ICC profile for file %s. It may be caused "
              "by invalid values in the color space information. The encoded AVIF image's colors "
              "may be affected.\n",
              name);
    }
  }
  return true;
}

// The image is filled in step by step, so after a false result it may already hold some new
// fields. `file` is not closed here.
bool ReadPng(FILE* file, const char* name, avifImage* image, avifPixelFormat requestedFormat,
             uint32_t requestedDepth, avifChromaDownsampling chromaDownsampling,
             bool ignoreColorProfile, bool ignoreExif, bool ignoreXMP, uint32_t imageSizeLimit,
             uint32_t* outPNGDepth) {
  png_byte signature[kSignatureSize];
  if (fread(signature, 1, kSignatureSize, file) != kSignatureSize) {
    fprintf(stderr, "Can't read PNG header: %s\n", name);
    return false;
  }
  if (png_sig_cmp(signature, 0, kSignatureSize) != 0) {
    fprintf(stderr, "Not a PNG: %s\n", name);
    return false;
  }

  // Everything with a destructor lives out here, beyond the reach of libpng's error jump.
  PngReader reader;
  RgbPixels pixels;
  std::unique_ptr<png_bytep[]> rows;
  avifPNGReadContext context = {image, 0};

  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (reader.png == nullptr) {
    fprintf(stderr, "Cannot init libpng (png): %s\n", name);
    return false;
  }
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) {
    fprintf(stderr, "Cannot init libpng (info): %s\n", name);
    return false;
  }
  png_structp png = reader.png;
  png_infop info = reader.info;

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, channels = 0;
  size_t pngRowBytes = 0;
  const bool readOk = lumra::PngGuard(png, [&] {
    // Registered only when colour is wanted: the callback writes the image's CICP.
    if (!ignoreColorProfile) png_set_read_user_chunk_fn(png, &context, avifPNGReadUnknownChunk);
    png_init_io(png, file);
    // The 8 signature bytes are already consumed from the stream, and libpng has to know this or
    // it would look for them again.
    png_set_sig_bytes(png, kSignatureSize);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    // These describe the file as stored, while the channel count and row size are taken after
    // png_read_update_info has applied the transforms. A 4-bit palette image with transparency has
    // a bit depth of 4 here but ends up with 4 channels of 8 bits.
    bitDepth = png_get_bit_depth(png, info);
    colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
    // avifRGBImage holds 16-bit samples in host order; PNG stores them big endian.
    if (bitDepth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
    // Interlaced files are delivered as whole rows by png_read_image.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    channels = png_get_channels(png, info);
    pngRowBytes = png_get_rowbytes(png, info);
  });
  if (!readOk) {
    fprintf(stderr, "Error reading PNG: %s\n", name);
    return false;
  }

  const uint32_t sourceDepth = bitDepth == 16 ? 16 : 8;
  if (outPNGDepth != nullptr) *outPNGDepth = sourceDepth;
  // Palette images count as colour, because their type includes the colour bit even if the entries
  // are all gray.
  const bool grayPng = (colorType & PNG_COLOR_MASK_COLOR) == 0;

  image->width = width;
  image->height = height;
  image->yuvFormat = requestedFormat;
  if (image->yuvFormat == AVIF_PIXEL_FORMAT_NONE) {
    image->yuvFormat = grayPng ? AVIF_PIXEL_FORMAT_YUV400 : AVIF_PIXEL_FORMAT_YUV444;
  }
  if (image->matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_YCGCO_RO) {
    fprintf(stderr,
            "AVIF_MATRIX_COEFFICIENTS_YCGCO_RO cannot be used with PNG because it has an even bit "
            "depth.\n");
    return false;
  }
  // Without a request, 16-bit input is stored at 12 bits, the most that AV1 holds, and other input
  // at 8.
  image->depth = requestedDepth ? requestedDepth : (sourceDepth == 16 ? 12 : 8);
  if (image->matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_YCGCO_RE) {
    if (sourceDepth == 16) {
      fprintf(stderr,
              "AVIF_MATRIX_COEFFICIENTS_YCGCO_RE cannot be used on 16 bit input because it adds "
              "two bits.\n");
      return false;
    }
    if (requestedDepth != 0 && requestedDepth != 10) {
      fprintf(stderr, "Cannot request %u bits for YCgCo-Re as it uses 2 extra bits.\n",
              requestedDepth);
      return false;
    }
    image->depth = 10;
  }

  if (!ignoreColorProfile &&
      !ReadColorDescription(png, info, context, grayPng, name, image)) {
    return false;
  }

  if (channels < 1 || channels > 4) {
    fprintf(stderr, "png_get_channels() should return 1, 2, 3 or 4 but returns %d.\n", channels);
    return false;
  }
  // Dividing avoids the overflow that width * height could have in 32 bits, and testing for zero
  // first protects the division. With a limit of 1000000 and a height of 3000 the quotient is 333:
  // a width of 333 passes, 334 is refused.
  if (height == 0 || imageSizeLimit / height < width) {
    fprintf(stderr, "Too big PNG dimensions (%u x %u > %u px): %s\n", width, height,
            imageSizeLimit, name);
    return false;
  }

  avifRGBImageSetDefaults(&pixels.rgb, image);
  pixels.rgb.depth = sourceDepth;
  pixels.rgb.chromaDownsampling = chromaDownsampling;
  static constexpr avifRGBFormat kFormatByChannels[4] = {
      AVIF_RGB_FORMAT_GRAY, AVIF_RGB_FORMAT_GRAYA, AVIF_RGB_FORMAT_RGB, AVIF_RGB_FORMAT_RGBA};
  pixels.rgb.format = kFormatByChannels[channels - 1];
  if (avifRGBImageAllocatePixels(&pixels.rgb) != AVIF_RESULT_OK) {
    fprintf(stderr, "Conversion to YUV failed: %s (out of memory)\n", name);
    return false;
  }
  // libpng writes pngRowBytes into each row of this buffer, so the two layouts have to agree to
  // the byte. Ten RGBA pixels of 16 bits make 10 * 4 * 2 = 80 bytes on both sides.
  if (pixels.rgb.rowBytes != pngRowBytes) {
    fprintf(stderr, "avifPNGRead internal error: rowBytes mismatch zizodur %u vs libpng %zu\n",
            pixels.rgb.rowBytes, pngRowBytes);
    return false;
  }
  rows.reset(new (std::nothrow) png_bytep[height]);
  if (!rows) {
    fprintf(stderr, "avifPNGRead internal error: memory allocation failure");
    return false;
  }
  for (uint32_t y = 0; y < height; ++y) {
    rows[y] = pixels.rgb.pixels + static_cast<size_t>(y) * pixels.rgb.rowBytes;
  }
  png_bytepp rowTable = rows.get();
  if (!lumra::PngGuard(png, [&] { png_read_image(png, rowTable); })) {
    fprintf(stderr, "Error reading PNG: %s\n", name);
    return false;
  }
  // Uses the format, depth and matrix coefficients settled above, so those have to be final before
  // this call.
  if (avifImageRGBToYUV(image, &pixels.rgb) != AVIF_RESULT_OK) {
    fprintf(stderr, "Conversion to YUV failed: %s\n", name);
    return false;
  }

  // Metadata may also follow the image data: read the rest only when something is still missing.
  bool exifDone = ignoreExif;
  // An ignored kind starts as done: it is not extracted and does not by itself cause the rest of
  // the file to be read.
  bool xmpDone = ignoreXMP;
  if (!avifExtractExifAndXMP(png, info, image, &exifDone, &xmpDone)) return false;
  if (!exifDone || !xmpDone) {
    if (!lumra::PngGuard(png, [&] { png_read_end(png, info); })) {
      fprintf(stderr, "Error reading PNG: %s\n", name);
      return false;
    }
    // png_read_end has added the trailing chunks to `info`, next to the earlier ones. What the
    // first call found stays, because its flag is set.
    if (!avifExtractExifAndXMP(png, info, image, &exifDone, &xmpDone)) return false;
  }
  return true;
}

}  // namespace

// libpng calls this for chunks it does not handle itself. 0 leaves the chunk to libpng's default
// treatment, 1 says it was consumed. The size check covers the four bytes read: primaries,
// transfer, matrix and range.
int avifPNGReadUnknownChunk(png_structp png, png_unknown_chunkp chunk) {
  auto* context = static_cast<avifPNGReadContext*>(png_get_user_chunk_ptr(png));
  if (context == nullptr || memcmp(chunk->name, "cICP", 4) != 0 || chunk->size < 4) return 0;
  context->image->colorPrimaries = static_cast<avifColorPrimaries>(chunk->data[0]);
  context->image->transferCharacteristics = static_cast<avifTransferCharacteristics>(chunk->data[1]);
  WarnAboutCicpExtras(chunk->data[2], chunk->data[3]);
  // Keeps ReadColorDescription from overriding these values with iCCP, sRGB, gAMA or cHRM, which
  // rank below cICP.
  context->cicpSeen = 1;
  return 1;
}

bool avifPNGRead(const char* filename, avifImage* image, avifPixelFormat requestedFormat,
                 uint32_t requestedDepth, avifChromaDownsampling chromaDownsampling,
                 bool ignoreColorProfile, bool ignoreExif, bool ignoreXMP,
                 uint32_t imageSizeLimit, uint32_t* outPNGDepth) {
  const char* name = filename ? filename : "(stdin)";
  // `opened` outlives the whole ReadPng call, so libpng's structures, which refer to the stream,
  // are gone before it is destroyed.
  InputFile opened;
  FILE* file = lumra::avif_io::OpenInputOrStdin(filename, "PNG", &opened);
  if (file == nullptr) return false;
  return ReadPng(file, name, image, requestedFormat, requestedDepth, chromaDownsampling,
                 ignoreColorProfile, ignoreExif, ignoreXMP, imageSizeLimit, outPNGDepth);
}
