/*
 * Reads a JPEG into an avifImage, by copying its component planes when the requested layout,
 * depth, range and matrix permit it and otherwise by decoding to 8-bit RGB and converting. One
 * decompressor serves the whole read: the header pass fills the marker list and dimensions, the
 * size and ICC checks follow, then pixels are decoded, and Exif and XMP are taken before libjpeg
 * releases the markers. Header parsing and decoding run inside JpegGuard, so that a library error
 * becomes a false return.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "avif/io/jpeg_icc.h"
#include "avif/io/io_support.h"
#include "avif/io/jpeg_io.h"
#include "avif/io/jpeg_metadata.h"
#include "avif/io/read_image.h"
#include "common/setjmp_bridge.h"

namespace {

using lumra::avif_io::JpegSegment;

using lumra::avif_io::InputFile;
using lumra::avif_io::RgbPixels;

// The ICC buffer comes from malloc in read_icc_profile, so it has to go back through free.
struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};

// The decompressor and its error manager; destroyed however the read ends.
struct Decompressor {
  jpeg_decompress_struct cinfo;
  lumra::JpegErrorManager errors;
  // Set once jpeg_create_decompress has returned, so the destructor does not tear down a
  // decompressor that was never set up.
  bool created = false;
  Decompressor() { memset(&cinfo, 0, sizeof(cinfo)); }
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
};

bool IsOneByOne(const jpeg_component_info& info) {
  return info.h_samp_factor == 1 && info.v_samp_factor == 1;
}

// Factors are relative to the largest in the file, so a component at the maximum has one sample
// per image pixel. A lone gray component with factors 2x2 qualifies just as 1x1 does.
bool SamplesAtMaximum(const jpeg_decompress_struct& cinfo, int component) {
  return cinfo.comp_info[component].h_samp_factor == cinfo.max_h_samp_factor &&
         cinfo.comp_info[component].v_samp_factor == cinfo.max_v_samp_factor;
}

// The YUV layout that the JPEG's planes can be copied into unchanged, or nothing when they must
// be converted through RGB.
std::optional<avifPixelFormat> DirectCopyLayout(const jpeg_decompress_struct& cinfo,
                                                const avifImage* image,
                                                avifPixelFormat requested,
                                                uint32_t requestedDepth) {
  // JPEG samples here are 8-bit and full range, so another depth or limited range needs the
  // conversion.
  if ((requestedDepth != 0 && requestedDepth != 8) || image->yuvRange != AVIF_RANGE_FULL) {
    return std::nullopt;
  }
  const avifMatrixCoefficients mc = image->matrixCoefficients;
  const bool automatic = requested == AVIF_PIXEL_FORMAT_NONE;
  // Both values name the BT.601 matrix that JPEG YCbCr uses, so the stored numbers keep their
  // meaning.
  if (cinfo.jpeg_color_space == JCS_YCbCr && cinfo.num_components == 3 &&
      (mc == AVIF_MATRIX_COEFFICIENTS_BT470BG || mc == AVIF_MATRIX_COEFFICIENTS_BT601)) {
    std::optional<avifPixelFormat> layout;
    const jpeg_component_info* comp = cinfo.comp_info;
    // With 1x1 chroma, the luma factors give the layout: 2x2 means 4:2:0. Other combinations, such
    // as 1x2, leave it empty and go through RGB unless gray is requested.
    if (IsOneByOne(comp[1]) && IsOneByOne(comp[2])) {
      if (comp[0].h_samp_factor == 1 && comp[0].v_samp_factor == 1) {
        layout = AVIF_PIXEL_FORMAT_YUV444;
      } else if (comp[0].h_samp_factor == 2 && comp[0].v_samp_factor == 1) {
        layout = AVIF_PIXEL_FORMAT_YUV422;
      } else if (comp[0].h_samp_factor == 2 && comp[0].v_samp_factor == 2) {
        layout = AVIF_PIXEL_FORMAT_YUV420;
      }
    }
    if (layout && (automatic || requested == *layout)) return layout;
    // Luma alone is enough for gray output, whatever the chroma sampling, provided it covers the
    // full resolution.
    if (requested == AVIF_PIXEL_FORMAT_YUV400 && SamplesAtMaximum(cinfo, 0)) {
      return AVIF_PIXEL_FORMAT_YUV400;
    }
    return std::nullopt;
  }
  if (cinfo.jpeg_color_space == JCS_GRAYSCALE && cinfo.num_components == 1 &&
      SamplesAtMaximum(cinfo, 0)) {
    if (mc == AVIF_MATRIX_COEFFICIENTS_BT470BG || mc == AVIF_MATRIX_COEFFICIENTS_BT601 ||
        mc == AVIF_MATRIX_COEFFICIENTS_UNSPECIFIED) {
      return automatic ? AVIF_PIXEL_FORMAT_YUV400 : requested;  // chroma, if any, is neutral
    }
    // Identity needs three full-size planes, so the automatic choice is 4:4:4 here and the gray
    // samples are repeated in each plane.
    if (mc == AVIF_MATRIX_COEFFICIENTS_IDENTITY &&
        (automatic || requested == AVIF_PIXEL_FORMAT_YUV444)) {
      return AVIF_PIXEL_FORMAT_YUV444;
    }
    return std::nullopt;
  }
  if (cinfo.jpeg_color_space == JCS_RGB && cinfo.num_components == 3 &&
      mc == AVIF_MATRIX_COEFFICIENTS_IDENTITY &&
      (automatic || requested == AVIF_PIXEL_FORMAT_YUV444) && IsOneByOne(cinfo.comp_info[0]) &&
      IsOneByOne(cinfo.comp_info[1]) && IsOneByOne(cinfo.comp_info[2])) {
    return AVIF_PIXEL_FORMAT_YUV444;
  }
  return std::nullopt;
}

// Decodes to 8-bit RGB straight into `rgb`'s rows. Runs inside the error guard.
void DecodeToRgb(j_decompress_ptr cinfo, avifRGBImage* rgb) {
  // The output colour space has to be chosen before the start call. libjpeg expands gray to three
  // equal channels, which matches the 3-byte pixels the caller allocated.
  cinfo->out_color_space = JCS_RGB;
  jpeg_start_decompress(cinfo);
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = rgb->pixels + static_cast<size_t>(cinfo->output_scanline) * rgb->rowBytes;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) break;
  }
}

bool ReadJpeg(FILE* file, const char* name, avifImage* image, avifPixelFormat requestedFormat,
              uint32_t requestedDepth, avifChromaDownsampling chromaDownsampling,
              bool ignoreColorProfile, bool ignoreExif, bool ignoreXMP, bool ignoreGainMap,
              uint32_t imageSizeLimit) {
  // Everything with a destructor lives out here, beyond the reach of libjpeg's error jump.
  Decompressor decompressor;
  RgbPixels pixels;
  std::unique_ptr<JOCTET, FreeDeleter> icc;
  std::vector<JpegSegment> app1;
  j_decompress_ptr cinfo = &decompressor.cinfo;
  lumra::InstallJpegErrorManager(reinterpret_cast<j_common_ptr>(cinfo), &decompressor.errors);

  const bool keepApp1 = !ignoreExif || !ignoreXMP || !ignoreGainMap;
  const bool keepApp2 = !ignoreGainMap || !ignoreColorProfile;
  // Marker saving must be requested before jpeg_read_header, which parses the APP segments. The
  // explicit dimension call makes the output size known before decoding starts, so the limit can
  // be applied before pixel memory is allocated.
  if (!lumra::JpegGuard(&decompressor.errors, [&] {
        jpeg_create_decompress(cinfo);
        decompressor.created = true;
        jpeg_stdio_src(cinfo, file);
        if (keepApp1) jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
        if (keepApp2) setup_read_icc_profile(cinfo);
        jpeg_read_header(cinfo, TRUE);
        jpeg_calc_output_dimensions(cinfo);
      })) {
    return false;
  }

  const uint32_t width = cinfo->output_width;
  const uint32_t height = cinfo->output_height;
  if (height == 0 || imageSizeLimit / height < width) {
    fprintf(stderr, "Too big JPEG dimensions (%u x %u > %u px): %s\n", width, height,
            imageSizeLimit, name);
    return false;
  }

  const bool grayJpeg = cinfo->jpeg_color_space == JCS_GRAYSCALE;
  if (!ignoreColorProfile) {
    JOCTET* iccData = nullptr;
    unsigned int iccSize = 0;
    // A missing profile and a broken set of chunks look alike here: the read goes on without a
    // profile.
    if (read_icc_profile(cinfo, &iccData, &iccSize)) {
      icc.reset(iccData);
      if (!grayJpeg && requestedFormat == AVIF_PIXEL_FORMAT_YUV400) {
        fprintf(stderr,
                "The image contains a color ICC profile which is incompatible with the requested "
                "output format YUV400 (grayscale). Pass --ignore-icc to discard the ICC "
                "profile.\n");
        return false;
      }
      if (grayJpeg && requestedFormat != AVIF_PIXEL_FORMAT_YUV400) {
        fprintf(stderr,
                "The image contains a gray ICC profile which is incompatible with the requested "
                "output format YUV (color). Pass --ignore-icc to discard the ICC profile.\n");
        return false;
      }
      if (avifImageSetProfileICC(image, icc.get(), iccSize) != AVIF_RESULT_OK) {
        fprintf(stderr, "Setting ICC profile failed: %s (out of memory)\n", name);
        return false;
      }
    }
  }

  image->yuvFormat = requestedFormat;
  image->depth = requestedDepth ? requestedDepth : 8;
  image->alphaPremultiplied = AVIF_FALSE;

  // This looks at the matrix and range set by the caller, not at yuvFormat, which may still be
  // NONE at this point.
  const std::optional<avifPixelFormat> layout =
      DirectCopyLayout(*cinfo, image, requestedFormat, requestedDepth);
  if (layout) {
    // Plane allocation in avifJPEGCopyPixels depends on this format, so it is set first.
    image->yuvFormat = *layout;
    bool copied = false;
    if (!lumra::JpegGuard(&decompressor.errors, [&] {
          copied = avifJPEGCopyPixels(image, imageSizeLimit, cinfo);
        }) ||
        !copied) {
      return false;
    }
    printf("Directly copied JPEG pixel data (no YUV conversion): %s\n", name);
  } else {
    if (image->matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_YCGCO_RO) {
      fprintf(stderr,
              "AVIF_MATRIX_COEFFICIENTS_YCGCO_RO cannot be used with JPEG because it has an even "
              "bit depth.\n");
      return false;
    }
    if (image->yuvFormat == AVIF_PIXEL_FORMAT_NONE) image->yuvFormat = AVIF_PIXEL_FORMAT_YUV444;
    if (image->matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_YCGCO_RE) {
      // The 8-bit RGB source gains two bits, so 0 (automatic) and 10 are accepted while 8 and 12
      // are refused.
      if (requestedDepth != 0 && requestedDepth != 10) {
        fprintf(stderr, "Cannot request %u bits for YCgCo-Re as it uses 2 extra bits.\n",
                requestedDepth);
        return false;
      }
      image->depth = 10;
    }
    image->width = width;
    image->height = height;
    // The defaults take size and depth from the image, so the depth is put back to 8 for libjpeg's
    // output. A request for 10 bits thus converts 8-bit RGB into 10-bit YUV.
    avifRGBImageSetDefaults(&pixels.rgb, image);
    pixels.rgb.depth = 8;
    pixels.rgb.format = AVIF_RGB_FORMAT_RGB;
    pixels.rgb.chromaDownsampling = chromaDownsampling;
    const avifResult allocated = avifRGBImageAllocatePixels(&pixels.rgb);
    if (allocated != AVIF_RESULT_OK) {
      fprintf(stderr, "Conversion to YUV failed: %s (out of memory)\n", name);
      return false;
    }
    if (!lumra::JpegGuard(&decompressor.errors, [&] { DecodeToRgb(cinfo, &pixels.rgb); })) {
      return false;
    }
    const avifResult converted = avifImageRGBToYUV(image, &pixels.rgb);
    if (converted != AVIF_RESULT_OK) {
      fprintf(stderr, "Conversion to YUV failed: %s\n", name);
      return false;
    }
  }

  // These entries point into libjpeg's marker memory and stay valid until the decompressor
  // finishes or is destroyed.
  for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker; marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1) app1.push_back({marker->data, marker->data_length});
  }
  if (!ignoreExif && !lumra::avif_io::ExtractJpegExif(app1, imageSizeLimit, name, image)) {
    return false;
  }
  if (!ignoreXMP) {
    if (!lumra::avif_io::ExtractJpegXMP(app1, imageSizeLimit, name, image)) return false;
    avifImageFixXMP(image);
  }

  // This comes last because finishing releases the saved markers. It also raises an error when
  // fewer lines were read than the image has, so a decoding loop that stopped early ends in false.
  return lumra::JpegGuard(&decompressor.errors, [&] { jpeg_finish_decompress(cinfo); });
}

}  // namespace

bool avifJPEGRead(const char* filename, avifImage* image, avifPixelFormat requestedFormat,
                  uint32_t requestedDepth, avifChromaDownsampling chromaDownsampling,
                  bool ignoreColorProfile, bool ignoreExif, bool ignoreXMP, bool ignoreGainMap,
                  uint32_t imageSizeLimit) {
  const char* name = filename ? filename : "(stdin)";
  // Declared here so that the file stays open until ReadJpeg has destroyed its decompressor; it
  // stays empty for stdin.
  InputFile opened;
  FILE* file = lumra::avif_io::OpenInputOrStdin(filename, "JPEG", &opened);
  if (file == nullptr) return false;
  return ReadJpeg(file, name, image, requestedFormat, requestedDepth, chromaDownsampling,
                  ignoreColorProfile, ignoreExif, ignoreXMP, ignoreGainMap, imageSizeLimit);
}
