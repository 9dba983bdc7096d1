/*
 * Turns each frame into a complete JPEG file in memory. Encode parses the text options once into
 * JpegParams, then checks each frame and passes it to EncodeFrame with its own copy of the Exif
 * blob. EncodeFrame first settles sampling factors, scan script and ICC chunk count, then makes
 * its libjpeg calls inside one guarded lambda in the order the library demands: create,
 * destination, defaults, overrides, start, markers, rows, finish. JpegCompressor owns the library
 * state, so the finished bytes are copied out before it goes away.
 */
#include "jxl/extras/enc/jpg.h"

#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "common/setjmp_bridge.h"
#include "jxl/extras/enc/jpg_scan_scripts.h"
#include "jxl/extras/exif.h"

namespace jxl::extras {
namespace {

constexpr uint8_t kICCSignature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr uint8_t kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
// A JPEG marker's 16-bit length field also counts its own two bytes, so 65535 - 2 bytes remain for
// the payload.
constexpr size_t kMaxBytesInMarker = 65533;
constexpr size_t kMaxIccBytesInMarker = kMaxBytesInMarker - sizeof(kICCSignature) - 2;  // 65519
constexpr size_t kMaxIccMarkers = 255;  // chunk number and count are single bytes

struct JpegParams {
  int quality = 100;
  std::string chroma_subsampling = "444";
  bool optimize_coding = true;
  int progressive_level = -1;
  bool use_sjpeg = false;
  // The remaining keys configure the encoder that is not built; they are read and checked only.
  int libjpeg_quality = 0;
  std::string libjpeg_chroma_subsampling = "444";
  float psnr = 0;
  bool adaptive_q = true;
  std::string base_quant_fn;
  float search_q_start = 65;
  float search_q_min = 1;
  float search_q_max = 100;
  int search_max_iters = 20;
  float search_tolerance = 0.1f;
  float search_q_precision = 0.01f;
  float search_first_iter_slope = 3;
};

// Leading decimal digits are enough ("95abc" is 95); no number at all is an error.
bool ReadInt(const std::string& text, int* value) {
  std::istringstream in(text);
  in >> *value;
  return !in.fail();
}

// Accepts a numeric prefix as ReadInt does, but on failure *value stays untouched, because
// std::stof throws before the assignment.
bool ReadFloat(const std::string& text, float* value) {
  try {
    *value = std::stof(text);
    return true;
  } catch (const std::logic_error&) {  // invalid_argument, out_of_range
    return false;
  }
}

bool ReadInteger(const std::string& text, int* value) {
  try {
    *value = std::stoi(text);
    return true;
  } catch (const std::logic_error&) {
    return false;
  }
}

// Each known key sets its own field, so the map's unspecified iteration order does not matter.
// Unknown keys pass silently; the first unreadable value ends the parse.
Status ParseOptions(const std::unordered_map<std::string, std::string>& options,
                    JpegParams* params) {
  for (const auto& [key, value] : options) {
    bool ok = true;
    if (key == "q") {
      ok = ReadInt(value, &params->quality);
    } else if (key == "chroma_subsampling") {
      params->chroma_subsampling = value;
    } else if (key == "optimize") {
      // Only the exact text "OFF" disables this; "off" or "0" leave it on.
      params->optimize_coding = value != "OFF";
    } else if (key == "progressive") {
      ok = ReadInt(value, &params->progressive_level);
    } else if (key == "jpeg_encoder") {
      if (value == "libjpeg") {
        params->use_sjpeg = false;
      } else if (value == "sjpeg") {
        params->use_sjpeg = true;
      } else {
        ok = false;
      }
    } else if (key == "libjpeg_quality") {
      ok = ReadInt(value, &params->libjpeg_quality);
    } else if (key == "libjpeg_chroma_subsampling") {
      params->libjpeg_chroma_subsampling = value;
    } else if (key == "psnr") {
      ok = ReadFloat(value, &params->psnr);
    } else if (key == "adaptive_q") {
      params->adaptive_q = value != "OFF";
    } else if (key == "base_quant_fn") {
      params->base_quant_fn = value;
    } else if (key == "search_q_start") {
      ok = ReadFloat(value, &params->search_q_start);
    } else if (key == "search_q_min") {
      ok = ReadFloat(value, &params->search_q_min);
    } else if (key == "search_q_max") {
      ok = ReadFloat(value, &params->search_q_max);
    } else if (key == "search_max_iters") {
      ok = ReadInteger(value, &params->search_max_iters);
    } else if (key == "search_tolerance") {
      ok = ReadFloat(value, &params->search_tolerance);
    } else if (key == "search_q_precision") {
      ok = ReadFloat(value, &params->search_q_precision);
    } else if (key == "search_first_iter_slope") {
      ok = ReadFloat(value, &params->search_first_iter_slope);
    }
    if (!ok) return JXL_FAILURE("unreadable option");
  }
  return OkStatus();
}

// Horizontal and vertical sampling factors of components 0, 1, 2.
bool ChromaFactors(const std::string& mode, int h[3], int v[3]) {
  // Factors are relative: in "420" component 0 has 2x2 samples where components 1 and 2 have one,
  // so a 16x16 pixel area keeps 256 samples of the first and 64 of each other.
  static constexpr struct {
    const char* name;
    int h[3];
    int v[3];
  } kModes[] = {
      {"444", {1, 1, 1}, {1, 1, 1}},
      {"420", {2, 1, 1}, {2, 1, 1}},
      {"422", {2, 1, 1}, {1, 1, 1}},
      {"440", {1, 1, 1}, {2, 1, 1}},
  };
  for (const auto& m : kModes) {
    if (mode == m.name) {
      memcpy(h, m.h, sizeof(m.h));
      memcpy(v, m.v, sizeof(m.v));
      return true;
    }
  }
  return false;
}

// The scan script of a level with the component indices this image lacks dropped, and scans
// left empty removed.
std::vector<jpeg_scan_info> FilteredScans(int level, int components) {
  // Example: level 4 has ten scans. For a grey image the two scans over {0, 1, 2} shrink to {0},
  // the four scans holding only component 1 or 2 vanish, and six remain.
  std::vector<jpeg_scan_info> scans;
  const ScanScript script = ProgressiveScanScript(level);
  for (size_t i = 0; i < script.num_scans; ++i) {
    jpeg_scan_info scan = script.scans[i];
    int kept = 0;
    for (int c = 0; c < script.scans[i].comps_in_scan; ++c) {
      if (script.scans[i].component_index[c] < components) {
        scan.component_index[kept++] = script.scans[i].component_index[c];
      }
    }
    if (kept == 0) continue;
    scan.comps_in_scan = kept;
    scans.push_back(scan);
  }
  return scans;
}

// The compressor and its memory destination; the library's buffer is released with free().
struct JpegCompressor {
  jpeg_compress_struct cinfo;
  lumra::JpegErrorManager errors;
  bool created = false;
  unsigned char* buffer = nullptr;
  unsigned long buffer_size = 0;

  JpegCompressor() {
    memset(&cinfo, 0, sizeof(cinfo));
    errors.silent = true;  // writers report failures through their status only
    // The error manager goes in before jpeg_create_compress, which can already report an error
    // through it and keeps this pointer when it clears the struct.
    lumra::InstallJpegErrorManager(reinterpret_cast<j_common_ptr>(&cinfo), &errors);
  }
  ~JpegCompressor() {
    if (created) jpeg_destroy_compress(&cinfo);
    free(buffer);
  }
  JpegCompressor(const JpegCompressor&) = delete;
  JpegCompressor& operator=(const JpegCompressor&) = delete;
};

// Writes the marker through the library; the guard catches the library's own length errors.
void WriteMarker(j_compress_ptr cinfo, int marker, const uint8_t* signature, size_t signature_size,
                 const uint8_t* extra, size_t extra_size, const uint8_t* data, size_t size) {
  // The header announces the payload length, so exactly that many bytes must follow. The library
  // takes these calls only after jpeg_start_compress and before the first row.
  jpeg_write_m_header(cinfo, marker, static_cast<unsigned>(signature_size + extra_size + size));
  for (size_t i = 0; i < signature_size; ++i) jpeg_write_m_byte(cinfo, signature[i]);
  for (size_t i = 0; i < extra_size; ++i) jpeg_write_m_byte(cinfo, extra[i]);
  for (size_t i = 0; i < size; ++i) jpeg_write_m_byte(cinfo, data[i]);
}

class JPEGEncoder : public Encoder {
 public:
  // Byte order means nothing for 8-bit samples, so both orders are listed. 16-bit samples are
  // offered as big endian only, because the row conversion in EncodeFrame reads the high byte
  // first.
  std::vector<JxlPixelFormat> AcceptedFormats() const override {
    std::vector<JxlPixelFormat> formats;
    for (uint32_t channels = 1; channels <= 4; ++channels) {
      formats.push_back({channels, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, 0});
      formats.push_back({channels, JXL_TYPE_UINT8, JXL_LITTLE_ENDIAN, 0});
      formats.push_back({channels, JXL_TYPE_UINT16, JXL_BIG_ENDIAN, 0});
    }
    return formats;
  }

  // Produces one bitstream per frame; an input without frames succeeds with none. When EncodeFrame
  // fails, the earlier entries are complete and the last one is empty, since bytes are stored only
  // at its end. Only frame.color is written, not the separate extra channels.
  Status Encode(const PackedPixelFile& ppf, EncodedImage* encoded_image,
                ThreadPool* /*pool*/) const override {
    JXL_RETURN_IF_ERROR(VerifyBasicInfo(ppf.info));
    JpegParams params;
    JXL_RETURN_IF_ERROR(ParseOptions(options, &params));
    const bool is_xyb = ppf.color_encoding.color_space == JXL_COLOR_SPACE_XYB;
    encoded_image->bitstreams.clear();
    encoded_image->bitstreams.reserve(ppf.frames.size());
    for (const PackedFrame& frame : ppf.frames) {
      JXL_RETURN_IF_ERROR(VerifyPackedImage(frame.color, ppf.info));
      encoded_image->bitstreams.emplace_back();
      // A fresh copy per frame, because EncodeFrame may alter it while ppf is const.
      std::vector<uint8_t> exif = ppf.metadata.exif;
      if (params.quality > 100 || params.use_sjpeg) return JXL_FAILURE("not available");
      JXL_RETURN_IF_ERROR(EncodeFrame(ppf, frame.color, params, is_xyb, &exif,
                                      &encoded_image->bitstreams.back()));
    }
    return OkStatus();
  }

 private:
  static Status EncodeFrame(const PackedPixelFile& ppf, const PackedImage& image,
                            const JpegParams& params, bool is_xyb, std::vector<uint8_t>* exif,
                            std::vector<uint8_t>* bytes) {
    const int components = static_cast<int>(ppf.info.num_color_channels);
    int h[3] = {1, 1, 1};
    int v[3] = {1, 1, 1};
    if (components == 3 && !ChromaFactors(params.chroma_subsampling, h, v)) {
      return JXL_FAILURE("chroma subsampling");
    }
    // Negative levels mean sequential output and 0 the library's own progression, so only the
    // upper end needs a check: above 6 there is no script.
    if (params.progressive_level > 6) return JXL_FAILURE("progressive level");
    const std::vector<jpeg_scan_info> scans =
        params.progressive_level >= 1 ? FilteredScans(params.progressive_level, components)
                                      : std::vector<jpeg_scan_info>();
    // Rounds up: 65519 bytes need one marker, 65520 need (65520 + 65518) / 65519 = 2, and an empty
    // profile needs none.
    const size_t icc_markers =
        (ppf.icc.size() + kMaxIccBytesInMarker - 1) / kMaxIccBytesInMarker;
    // More chunks than one byte can number cannot be told apart by a reader.
    if (icc_markers > kMaxIccMarkers) return JXL_FAILURE("ICC profile too large for JPEG");
    if (!exif->empty()) ResetExifOrientation(*exif);

    std::vector<uint8_t> row(image.stride);
    JpegCompressor compressor;
    jpeg_compress_struct* cinfo = &compressor.cinfo;
    // Objects with destructors, such as row, scans and compressor, are created outside the lambda,
    // so abandoning it midway after a library error skips no destructor.
    const bool ok = lumra::JpegGuard(&compressor.errors, [&] {
      jpeg_create_compress(cinfo);
      compressor.created = true;
      jpeg_mem_dest(cinfo, &compressor.buffer, &compressor.buffer_size);
      cinfo->image_width = static_cast<JDIMENSION>(image.xsize);
      cinfo->image_height = static_cast<JDIMENSION>(image.ysize);
      cinfo->input_components = components;
      cinfo->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
      // Needs in_color_space, and resets the sampling factors, coding options and scan list, so
      // the overrides have to come after it.
      jpeg_set_defaults(cinfo);
      cinfo->optimize_coding = params.optimize_coding ? TRUE : FALSE;
      if (components == 3) {
        for (int c = 0; c < 3; ++c) {
          cinfo->comp_info[c].h_samp_factor = h[c];
          cinfo->comp_info[c].v_samp_factor = v[c];
        }
      }
      if (is_xyb) jpeg_set_colorspace(cinfo, JCS_RGB);  // XYB samples skip YCbCr conversion
      jpeg_set_quality(cinfo, params.quality, TRUE);
      // Comes after the colour space is settled, because jpeg_simple_progression builds its script
      // from the component count and colour space. Negative levels enter neither branch.
      if (params.progressive_level == 0) {
        jpeg_simple_progression(cinfo);
      } else if (params.progressive_level >= 1) {
        // The library keeps this pointer instead of copying the list, so scans has to outlive
        // jpeg_finish_compress.
        cinfo->scan_info = scans.data();
        cinfo->num_scans = static_cast<int>(scans.size());
      }
      // TRUE emits all tables, which makes each file decodable on its own. Compression settings
      // must be final by this point.
      jpeg_start_compress(cinfo, TRUE);
      // Chunks are numbered from 1 and each repeats the total, so a reader can reassemble them. A
      // 65520-byte profile gives chunk 1 of 2 with 65519 bytes and chunk 2 of 2 with one.
      for (size_t i = 0; i < icc_markers; ++i) {
        const size_t offset = i * kMaxIccBytesInMarker;
        const size_t size = std::min(kMaxIccBytesInMarker, ppf.icc.size() - offset);
        const uint8_t numbering[2] = {static_cast<uint8_t>(i + 1),
                                      static_cast<uint8_t>(icc_markers)};
        WriteMarker(cinfo, JPEG_APP0 + 2, kICCSignature, sizeof(kICCSignature), numbering, 2,
                    ppf.icc.data() + offset, size);
      }
      if (!exif->empty()) {
        // An Exif blob too long for one marker makes the library fail the encode.
        WriteMarker(cinfo, JPEG_APP0 + 1, kExifSignature, sizeof(kExifSignature), nullptr, 0,
                    exif->data(), exif->size());
      }
      const uint8_t* pixels = static_cast<const uint8_t*>(image.pixels());
      const size_t channels = image.format.num_channels;
      JSAMPROW row_pointer = row.data();
      for (size_t y = 0; y < image.ysize; ++y) {
        const uint8_t* in = pixels + y * image.stride;
        if (image.format.data_type == JXL_TYPE_UINT8) {
          // The copy takes the whole stride, padding included, which is why row is as long as the
          // stride; the library reads only xsize * components bytes of it.
          if (channels == static_cast<size_t>(components)) {
            memcpy(row.data(), in, image.stride);
          } else {  // drop alpha
            for (size_t x = 0; x < image.xsize; ++x) {
              memcpy(&row[x * components], in + x * channels, components);
            }
          }
        } else {  // 16-bit big endian, rounded to the nearest 8-bit value
          for (size_t x = 0; x < image.xsize; ++x) {
            for (int c = 0; c < components; ++c) {
              const uint8_t* s = in + 2 * (x * channels + c);
              const unsigned value = (s[0] << 8) | s[1];
              // 65535 = 255 * 257, so dividing by 257 maps the full range, and adding 128 rounds:
              // 128 gives 256 / 257 = 0, 129 gives 257 / 257 = 1, and 65535 gives 65663 / 257 =
              // 255, which still fits a byte.
              row[x * components + c] = static_cast<uint8_t>((value + 128) / 257);
            }
          }
        }
        jpeg_write_scanlines(cinfo, &row_pointer, 1);
      }
      // Flushes pending data and the end marker, then stores the final pointer and length in
      // buffer and buffer_size, which the copy below relies on.
      jpeg_finish_compress(cinfo);
    });
    if (!ok) return JXL_FAILURE("libjpeg error");
    bytes->assign(compressor.buffer, compressor.buffer + compressor.buffer_size);
    return OkStatus();
  }
};

}  // namespace

std::unique_ptr<Encoder> GetJPEGEncoder() { return std::make_unique<JPEGEncoder>(); }

}  // namespace jxl::extras
