/*
 * Moves ICC profiles in and out of numbered JPEG APP2 chunks, and copies decoded JPEG component
 * planes into an avifImage without colour conversion. For reading, setup_read_icc_profile has to
 * run before the header is parsed, because read_icc_profile works from the marker list that
 * libjpeg fills on the way. The plane copy starts the decompressor itself in raw mode, so the
 * caller must not have started it.
 */
#include "avif/io/jpeg_icc.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kIccMarker = JPEG_APP0 + 2;
constexpr size_t kIccSignatureSize = 12;  // "ICC_PROFILE" and NUL
constexpr size_t kIccHeaderSize = kIccSignatureSize + 2;  // plus sequence number and count
// 65533 data bytes per segment minus the header.
constexpr unsigned kMaxIccBytesPerChunk = 65519;
// Sequence number and count are single bytes.
constexpr unsigned kMaxIccChunks = 255;

// The length is tested first so that the compare, and the later reads of bytes 12 and 13, stay
// inside the segment.
bool IsIccChunk(const jpeg_saved_marker_ptr marker) {
  return marker->marker == kIccMarker && marker->data_length >= kIccHeaderSize &&
         memcmp(marker->data, "ICC_PROFILE", kIccSignatureSize) == 0;
}

}  // namespace

void setup_read_icc_profile(j_decompress_ptr decompressor) {
  jpeg_save_markers(decompressor, kIccMarker, 0xFFFF);
}

bool read_icc_profile(j_decompress_ptr decompressor, JOCTET** data, unsigned int* length) {
  *data = nullptr;
  *length = 0;
  unsigned count = 0;
  bool seen[kMaxIccChunks + 1] = {};
  size_t chunkSize[kMaxIccChunks + 1] = {};
  const JOCTET* chunkData[kMaxIccChunks + 1] = {};
  // Chunks are filed by their one-based sequence number, so they may come in any order: 2 of 2
  // followed by 1 of 2 still joins correctly.
  for (jpeg_saved_marker_ptr marker = decompressor->marker_list; marker; marker = marker->next) {
    if (!IsIccChunk(marker)) continue;
    const unsigned sequence = marker->data[kIccSignatureSize];
    const unsigned chunkCount = marker->data[kIccSignatureSize + 1];
    if (count == 0) {
      count = chunkCount;
    } else if (chunkCount != count) {
      return false;
    }
    // This also keeps the index within the arrays. A first chunk that declares a count of 0 fails
    // here, since its sequence is either 0 or above the count.
    if (sequence == 0 || sequence > count || seen[sequence]) return false;
    seen[sequence] = true;
    chunkSize[sequence] = marker->data_length - kIccHeaderSize;
    chunkData[sequence] = marker->data + kIccHeaderSize;
  }
  if (count == 0) return false;
  size_t total = 0;
  for (unsigned sequence = 1; sequence <= count; ++sequence) {
    if (!seen[sequence]) return false;
    total += chunkSize[sequence];  // at most 255 x 65535 bytes
  }
  if (total == 0) return false;
  JOCTET* profile = static_cast<JOCTET*>(malloc(total));
  if (profile == nullptr) return false;
  size_t at = 0;
  for (unsigned sequence = 1; sequence <= count; ++sequence) {
    memcpy(profile + at, chunkData[sequence], chunkSize[sequence]);
    at += chunkSize[sequence];
  }
  *data = profile;
  *length = static_cast<unsigned int>(total);
  return true;
}

bool write_icc_profile(j_compress_ptr compressor, const JOCTET* data, unsigned int length) {
  // In 64 bits: near 4 GiB the rounding-up sum would wrap to a small count.
  const uint64_t chunks =
      (static_cast<uint64_t>(length) + kMaxIccBytesPerChunk - 1) / kMaxIccBytesPerChunk;
  // The most that fits is 255 x 65519 = 16707345 bytes. Nothing has been written yet, so a refusal
  // leaves no partial profile in the output.
  if (chunks > kMaxIccChunks) {
    // Wrapped sequence numbers would make the profile unreadable.
    fprintf(stderr, "Warning writing JPEG metadata: ICC profile is too big and was dropped\n");
    return false;
  }
  unsigned sequence = 1;
  for (unsigned at = 0; at < length; at += kMaxIccBytesPerChunk, ++sequence) {
    // A 100000-byte profile gives two chunks, of 65519 and 34481 bytes. An empty one gives none
    // and still returns true.
    const unsigned chunk = length - at < kMaxIccBytesPerChunk ? length - at : kMaxIccBytesPerChunk;
    jpeg_write_m_header(compressor, kIccMarker, chunk + kIccHeaderSize);
    for (const char* c = "ICC_PROFILE"; *c; ++c) jpeg_write_m_byte(compressor, *c);
    jpeg_write_m_byte(compressor, 0);
    jpeg_write_m_byte(compressor, static_cast<int>(sequence));
    jpeg_write_m_byte(compressor, static_cast<int>(chunks));
    for (unsigned i = 0; i < chunk; ++i) jpeg_write_m_byte(compressor, data[at + i]);
  }
  return true;
}

// Runs inside the JPEG reader's error guard: nothing here may own memory with a destructor. The
// scratch rows come from libjpeg's own pool, released with the decompressor.
bool avifJPEGCopyPixels(avifImage* image, uint32_t imageSizeLimit, j_decompress_ptr decompressor) {
  const uint32_t width = decompressor->output_width;
  const uint32_t height = decompressor->output_height;
  // Dividing avoids overflow in width x height, and testing height first avoids division by zero.
  // With a limit of 100 and height 30, the quotient 3 admits width 3 and rejects 4.
  if (height == 0 || imageSizeLimit / height < width) {
    fprintf(stderr, "Too big JPEG dimensions (%u x %u > %u px)\n", width, height, imageSizeLimit);
    return false;
  }
  image->width = width;
  image->height = height;
  image->depth = 8;
  const avifResult allocated = avifImageAllocatePlanes(image, AVIF_PLANES_YUV);
  if (allocated != AVIF_RESULT_OK) {
    fprintf(stderr, "Failed to allocate the planes: %s\n", avifResultToString(allocated));
    return false;
  }

  // The JPEG component that feeds each plane, or -1 for neutral chroma.
  int source[AVIF_PLANE_COUNT_YUV] = {0, 1, 2};
  const bool grayOutput = image->yuvFormat == AVIF_PIXEL_FORMAT_YUV400;
  if (decompressor->jpeg_color_space == JCS_GRAYSCALE) {
    const bool identity = image->matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_IDENTITY;
    // Under the identity matrix the planes hold G, B and R, which are equal for gray, so the one
    // component feeds all three.
    source[1] = source[2] = identity ? 0 : -1;
  } else if (decompressor->jpeg_color_space == JCS_RGB) {
    source[0] = 1;  // green
    source[1] = 2;  // blue
    source[2] = 0;  // red
  }
  const int planeCount = grayOutput ? 1 : AVIF_PLANE_COUNT_YUV;
  for (int plane = 1; plane < planeCount; ++plane) {
    if (source[plane] >= 0) continue;
    const uint32_t rowBytes = avifImagePlaneRowBytes(image, plane);
    memset(avifImagePlane(image, plane), 128,
           static_cast<size_t>(rowBytes) * avifImagePlaneHeight(image, plane));
  }

  // These settings must be in place before jpeg_start_decompress, which fixes the pipeline. Raw
  // output skips upsampling and colour conversion, so samples arrive at their stored resolution.
  decompressor->raw_data_out = TRUE;
  decompressor->do_fancy_upsampling = FALSE;
  decompressor->out_color_space = decompressor->jpeg_color_space;
  jpeg_start_decompress(decompressor);

  // One iMCU row per call: component c delivers v_samp_factor x DCTSIZE rows, each padded to
  // whole blocks, so rows go through scratch buffers and only the plane's size is copied.
  const int components = decompressor->num_components;
  JSAMPARRAY rows[MAX_COMPONENTS];
  for (int c = 0; c < components; ++c) {
    const jpeg_component_info& info = decompressor->comp_info[c];
    // Components that are not copied need rows too, because jpeg_read_raw_data writes to their
    // buffers as well.
    rows[c] = (*decompressor->mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(decompressor), JPOOL_IMAGE,
        info.width_in_blocks * DCTSIZE, static_cast<JDIMENSION>(info.v_samp_factor * DCTSIZE));
  }
  const JDIMENSION linesPerCall =
      static_cast<JDIMENSION>(decompressor->max_v_samp_factor * DCTSIZE);
  // For a 4:2:0 JPEG of 100 x 50, each call takes 16 lines: 16 luma rows and 8 per chroma
  // component. The fourth call starts at luma row 48 and chroma row 24, and the plane heights 50
  // and 25 cut off its padding.
  for (uint32_t iMcuRow = 0; decompressor->output_scanline < height; ++iMcuRow) {
    // Stopping short still returns true here, but jpeg_finish_decompress in the JPEG reader then
    // raises an error for the missing lines.
    if (jpeg_read_raw_data(decompressor, rows, linesPerCall) == 0) break;
    for (int plane = 0; plane < planeCount; ++plane) {
      const int c = source[plane];
      if (c < 0 || c >= components) continue;
      const jpeg_component_info& info = decompressor->comp_info[c];
      const uint32_t rowsPerCall = static_cast<uint32_t>(info.v_samp_factor * DCTSIZE);
      const uint32_t planeHeight = avifImagePlaneHeight(image, plane);
      const uint32_t planeWidth = avifImagePlaneWidth(image, plane);
      const size_t copyWidth = planeWidth < info.width_in_blocks * DCTSIZE
                                   ? planeWidth
                                   : static_cast<size_t>(info.width_in_blocks) * DCTSIZE;
      const uint32_t rowBytes = avifImagePlaneRowBytes(image, plane);
      uint8_t* planeData = avifImagePlane(image, plane);
      for (uint32_t k = 0; k < rowsPerCall; ++k) {
        const uint64_t y = static_cast<uint64_t>(iMcuRow) * rowsPerCall + k;
        if (y >= planeHeight) break;
        memcpy(planeData + y * rowBytes, rows[c][k], copyWidth);
      }
    }
  }
  return true;
}
