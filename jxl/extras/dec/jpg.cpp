// JPEG input decoded to 8-bit pixels with libjpeg, keeping the ICC profile and Exif blob.
#include "jxl/extras/dec/jpg.h"

#include <jpeglib.h>

#include <cstring>
#include <new>
#include <vector>

#include "common/setjmp_bridge.h"
#include "jxl/extras/dec/jpg_markers.h"

namespace jxl {
namespace extras {
namespace {

// The decompressor and its error manager. Created before any libjpeg call, so its destructor
// runs on every return; libjpeg's error exit only jumps back to the guard around each call.
struct JpegDecompressor {
  // Zeroing leaves the record's memory manager pointer null, which jpeg_destroy_decompress takes
  // as nothing to free. It comes before the error manager is installed, or it would wipe anything
  // that stores in `cinfo`.
  JpegDecompressor() {
    memset(&cinfo, 0, sizeof(cinfo));
    errors.silent = true;  // readers print nothing
    lumra::InstallJpegErrorManager(reinterpret_cast<jpeg_common_struct*>(&cinfo), &errors);
  }
  JpegDecompressor(const JpegDecompressor&) = delete;
  JpegDecompressor& operator=(const JpegDecompressor&) = delete;
  // Also aborts a decompression in progress; harmless on a record never created.
  ~JpegDecompressor() { jpeg_destroy_decompress(&cinfo); }

  // Callers read false as a libjpeg error inside `body`. The jump out skips destructors, so bodies
  // should hold only libjpeg calls and plain pointers or integers, and no object that owns memory.
  template <typename Body>
  bool Guard(Body&& body) {
    return lumra::JpegGuard(&errors, body);
  }

  jpeg_decompress_struct cinfo;
  lumra::JpegErrorManager errors;
};

// Appends in file order. The spans point into memory owned by libjpeg, so they must be used before
// decompression finishes or the decompressor is destroyed.
void CollectSegments(const jpeg_decompress_struct& cinfo, int marker,
                     std::vector<Span<const uint8_t>>* segments) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
    if (m->marker == marker) segments->emplace_back(m->data, m->data_length);
  }
}

// The decoded row is palette indices; expand it in place, from the last pixel backwards so no
// index is overwritten before it is read.
Status ExpandPaletteRow(const jpeg_decompress_struct& cinfo, size_t num_components,
                        uint8_t* row) {
  // With 3 components and width 4, x = 3 writes bytes 9 to 11 and x = 0 writes bytes 0 to 2, after
  // its index was copied out. The row needs room for output_width * num_components bytes.
  for (size_t x = cinfo.output_width; x-- > 0;) {
    const int index = row[x];
    if (index >= cinfo.actual_number_of_colors) return JXL_FAILURE("JPEG: bad palette index");
    for (size_t c = 0; c < num_components; ++c) {
      row[x * num_components + c] = cinfo.colormap[c][index];
    }
  }
  return true;
}

// Colour, metadata and basic info are written to `ppf` before any pixel is decoded, and the frame
// is added before the final libjpeg call. A failure can therefore leave `ppf` partly filled, and
// callers must go by the status.
Status DecodeJpeg(Span<const uint8_t> bytes, const ColorHints& color_hints, PackedPixelFile* ppf,
                  const SizeConstraints* constraints, const JPGDecompressParams* dparams) {
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
    return JXL_FAILURE("JPEG: bad signature");
  }
  JpegDecompressor decompressor;
  jpeg_decompress_struct* cinfo = &decompressor.cinfo;
  const unsigned char* data = bytes.data();
  const unsigned long size = bytes.size();
  int header_status = 0;
  const bool header_read = decompressor.Guard([cinfo, data, size, &header_status] {
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, size);
    // Markers have to be requested before the header is read, or libjpeg skips them. A segment's
    // payload is at most 65533 bytes, so the 0xFFFF limit keeps each one whole.
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    header_status = jpeg_read_header(cinfo, TRUE);
  });
  if (!header_read || header_status == 0) return JXL_FAILURE("JPEG: cannot read header");

  const size_t num_components = cinfo->num_components;
  // Size limits are applied here, before start of decompression and before the frame's pixels are
  // allocated.
  if (!VerifyDimensions(constraints, cinfo->image_width, cinfo->image_height) ||
      cinfo->arith_code || (num_components != 1 && num_components != 3) ||
      cinfo->data_precision != 8) {
    return JXL_FAILURE("JPEG: unsupported image");
  }

  std::vector<Span<const uint8_t>> app2, app1;
  CollectSegments(*cinfo, JPEG_APP0 + 2, &app2);
  CollectSegments(*cinfo, JPEG_APP0 + 1, &app1);
  if (AssembleIccProfile(app2, &ppf->icc)) {
    ppf->primary_color_representation = ColorRepresentation::kIccIsPrimary;
  } else {
    // Without a usable profile, anything left in `icc` is dropped and the pixels are described as
    // sRGB, or as gray with the same transfer function for one component.
    ppf->icc.clear();
    ppf->primary_color_representation = ColorRepresentation::kColorEncodingIsPrimary;
    JxlColorEncoding& encoding = ppf->color_encoding;
    encoding.color_space = num_components == 1 ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
    encoding.white_point = JXL_WHITE_POINT_D65;
    encoding.primaries = JXL_PRIMARIES_SRGB;
    encoding.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
    encoding.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
  }
  FindExif(app1, &ppf->metadata.exif);
  JXL_RETURN_IF_ERROR(ApplyColorHints(color_hints, /*color_already_set=*/true,
                                      /*is_gray=*/false, ppf));

  ppf->info.xsize = cinfo->image_width;
  ppf->info.ysize = cinfo->image_height;
  ppf->info.bits_per_sample = 8;
  ppf->info.exponent_bits_per_sample = 0;
  ppf->info.uses_original_profile = JXL_TRUE;
  ppf->info.orientation = JXL_ORIENT_IDENTITY;  // the Exif orientation is kept, not applied
  ppf->info.num_color_channels = num_components;
  ppf->info.alpha_bits = 0;
  ppf->info.alpha_exponent_bits = 0;

  // jpeg_read_header fills in the default decompression settings and jpeg_start_decompress acts on
  // them, so these overrides belong between the two. Null `dparams` or a palette size of 0 leaves
  // full-colour output.
  const bool quantize = dparams != nullptr && dparams->palette_size > 0;
  if (quantize) {
    cinfo->quantize_colors = TRUE;
    cinfo->desired_number_of_colors = dparams->palette_size;
    cinfo->two_pass_quantize = dparams->use_two_pass ? TRUE : FALSE;
    cinfo->dither_mode = static_cast<J_DITHER_MODE>(dparams->dither_method);
  }
  if (!decompressor.Guard([cinfo] { jpeg_start_decompress(cinfo); })) {
    return JXL_FAILURE("JPEG: cannot start decompression");
  }
  // With quantisation the output is one index per pixel; the colour count is what must match.
  if (static_cast<size_t>(cinfo->out_color_components) != num_components) {
    return JXL_FAILURE("JPEG: unexpected output components");
  }

  const JxlPixelFormat format{static_cast<uint32_t>(num_components), JXL_TYPE_UINT8,
                              JXL_NATIVE_ENDIAN, 0};
  ppf->frames.clear();
  // No scaling is requested, so the output width equals image_width and the header's size fits the
  // decoded rows.
  JXL_ASSIGN_OR_RETURN(PackedFrame frame,
                       PackedFrame::Create(cinfo->image_width, cinfo->image_height, format));
  const size_t stride = frame.color.stride;
  // libjpeg and ExpandPaletteRow write rows without knowing the stride. A 100-pixel RGB row needs
  // 300 bytes, and a shorter stride would let it run into the next row.
  if (stride < num_components * cinfo->image_width) return JXL_FAILURE("JPEG: bad stride");
  if (quantize && cinfo->colormap == nullptr) return JXL_FAILURE("JPEG: no colour map");

  uint8_t* pixels = static_cast<uint8_t*>(frame.color.pixels());
  for (size_t y = 0; y < cinfo->image_height; ++y) {
    JSAMPROW row = pixels + y * stride;
    // Each row has its own guard, so palette expansion and its early return happen outside the
    // region libjpeg can jump out of.
    if (!decompressor.Guard([cinfo, row] {
          JSAMPROW rows[1] = {row};
          jpeg_read_scanlines(cinfo, rows, 1);
        })) {
      return JXL_FAILURE("JPEG: corrupt data");
    }
    if (quantize) JXL_RETURN_IF_ERROR(ExpandPaletteRow(*cinfo, num_components, row));
  }
  ppf->frames.push_back(std::move(frame));
  // libjpeg raises an error if this is called while output rows are still unread, so it has to
  // follow the full loop.
  if (!decompressor.Guard([cinfo] { jpeg_finish_decompress(cinfo); })) {
    return JXL_FAILURE("JPEG: cannot finish decompression");
  }
  return true;
}

}  // namespace

bool CanDecodeJPG() { return true; }

Status DecodeImageJPG(Span<const uint8_t> bytes, const ColorHints& color_hints,
                      PackedPixelFile* ppf, const SizeConstraints* constraints,
                      const JPGDecompressParams* dparams) {
  // Catches failed C++ allocations, with the decompressor already destroyed by unwinding. When
  // libjpeg itself runs out of memory, it goes through its error exit and shows up as a failed
  // guard instead.
  try {
    return DecodeJpeg(bytes, color_hints, ppf, constraints, dparams);
  } catch (const std::bad_alloc&) {
    return JXL_FAILURE("JPEG: out of memory");
  }
}

}  // namespace extras
}  // namespace jxl
