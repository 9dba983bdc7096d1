/*
 * Supplies the fixtures and probes that the test cases share. Images come back as owning pointers,
 * and single samples are read or set at either sample width. The PNG, JPEG and Exif builders
 * return byte vectors, which WriteFile can put under a ScratchDir path for a reader to open by
 * name. The parsing helpers walk the same layouts back, so a test can inspect what was produced.
 * Output capture is process-wide state: StartCapture and StopCapture must alternate, with no
 * second start before the stop.
 */
#include "avif/io/tests/test_support.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace avif_io_test {

ImagePtr NewReadTarget(avifRange range, avifMatrixCoefficients matrix) {
  ImagePtr image(avifImageCreateEmpty());
  image->yuvRange = range;
  image->matrixCoefficients = matrix;
  return image;
}

ImagePtr NewImage(uint32_t width, uint32_t height, uint32_t depth, avifPixelFormat format,
                  bool alpha, avifRange range) {
  ImagePtr image(avifImageCreate(width, height, depth, format));
  image->yuvRange = range;
  EXPECT_EQ(avifImageAllocatePlanes(image.get(), alpha ? AVIF_PLANES_ALL : AVIF_PLANES_YUV),
            AVIF_RESULT_OK);
  return image;
}

uint32_t Sample(const avifImage* image, int plane, uint32_t x, uint32_t y) {
  // The stride is in bytes, so it is applied before the cast to 16-bit samples. Widening y keeps
  // the product out of 32-bit arithmetic.
  const uint8_t* row = avifImagePlane(image, plane) + static_cast<size_t>(y) * avifImagePlaneRowBytes(image, plane);
  if (image->depth > 8) return reinterpret_cast<const uint16_t*>(row)[x];
  return row[x];
}

void SetSample(avifImage* image, int plane, uint32_t x, uint32_t y, uint32_t value) {
  uint8_t* row = avifImagePlane(image, plane) + static_cast<size_t>(y) * avifImagePlaneRowBytes(image, plane);
  if (image->depth > 8) {
    reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value);
  } else {
    row[x] = static_cast<uint8_t>(value);
  }
}

ScratchDir::ScratchDir() {
  const char* base = getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp needs the six trailing X characters and overwrites
  // them in place, hence the writable, NUL-terminated copy below.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/avif_io_test.XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const char* made = mkdtemp(buffer.data());
  EXPECT_NE(made, nullptr);
  dir_ = made ? made : "/tmp";
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a filesystem failure from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void WriteFile(const std::string& path, const Bytes& data) {
  // Opening truncates an existing file, so a test can reuse one path for many cases. The data is
  // flushed when the stream goes out of scope.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void WriteFile(const std::string& path, const std::string& data) { WriteFile(path, ToBytes(data)); }

Bytes ReadFile(const std::string& path) {
  // The stream buffer iterators keep whitespace bytes. A file that cannot be opened gives an empty
  // result, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

void StartCapture() {
  // Text still buffered from earlier must reach the real streams first, or it would turn up in the
  // capture.
  fflush(stdout);
  fflush(stderr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
}

Captured StopCapture() {
  fflush(stdout);
  fflush(stderr);
  Captured captured;
  captured.out = testing::internal::GetCapturedStdout();
  captured.err = testing::internal::GetCapturedStderr();
  return captured;
}

bool ToolAvailable(const std::string& tool) {
  return system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string RunTool(const std::string& command) {
  std::string output;
  // Only stdout is piped. A failed start and a silent command both give an empty string.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

namespace {

void PutBigEndian32(Bytes* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v >> 24));
  out->push_back(static_cast<uint8_t>(v >> 16));
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v));
}

// The length field counts the data alone, while the CRC covers type and data but not the length,
// so both parts are joined in body first. A 13-byte IHDR becomes 4 + 4 + 13 + 4 = 25 bytes.
void PutChunk(Bytes* out, const std::string& type, const Bytes& data) {
  PutBigEndian32(out, static_cast<uint32_t>(data.size()));
  Bytes body(type.begin(), type.end());
  body.insert(body.end(), data.begin(), data.end());
  out->insert(out->end(), body.begin(), body.end());
  PutBigEndian32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

uint32_t GetBigEndian32(const uint8_t* p) {
  // The first byte is widened before the shift because a value of 0x80 or more shifted by 24 does
  // not fit a signed int.
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

}  // namespace

// The height must not be zero and must divide rows.size() evenly, since the row size is derived
// from the two. Bit depth and colour type go into IHDR as given.
Bytes MakePng(uint32_t width, uint32_t height, int bitDepth, int colorType, const Bytes& rows,
              const std::vector<PngChunk>& before, const std::vector<PngChunk>& after) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  PutBigEndian32(&ihdr, width);
  PutBigEndian32(&ihdr, height);
  ihdr.insert(ihdr.end(), {static_cast<uint8_t>(bitDepth), static_cast<uint8_t>(colorType), 0, 0, 0});
  PutChunk(&png, "IHDR", ihdr);
  for (const PngChunk& chunk : before) PutChunk(&png, chunk.type, chunk.data);
  const size_t rowSize = rows.size() / height;
  Bytes filtered;
  for (uint32_t y = 0; y < height; ++y) {
    // Filter type 0 leaves the row as it is. Two rows of 6 bytes become 14 bytes here.
    filtered.push_back(0);
    filtered.insert(filtered.end(), rows.begin() + y * rowSize, rows.begin() + (y + 1) * rowSize);
  }
  // compressBound gives the worst case. compress then overwrites the size with the real one, which
  // the resize trims to.
  uLongf compressedSize = compressBound(filtered.size());
  Bytes compressed(compressedSize);
  compress(compressed.data(), &compressedSize, filtered.data(), filtered.size());
  compressed.resize(compressedSize);
  PutChunk(&png, "IDAT", compressed);
  for (const PngChunk& chunk : after) PutChunk(&png, chunk.type, chunk.data);
  PutChunk(&png, "IEND", {});
  return png;
}

std::vector<std::string> PngChunkTypes(const Bytes& png) {
  std::vector<std::string> types;
  // The walk starts after the 8-byte signature. Length, type and CRC take 12 bytes, so an empty
  // IEND ends exactly at the file size and needs the <= to be seen.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = GetBigEndian32(&png[at]);
    types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
    at += 12 + static_cast<size_t>(length);
  }
  return types;
}

// Returns the data of the first chunk of that type. An absent chunk and an empty one look the same
// to the caller.
Bytes PngChunkData(const Bytes& png, const std::string& type) {
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = GetBigEndian32(&png[at]);
    if (std::string(reinterpret_cast<const char*>(&png[at + 4]), 4) == type) {
      return Bytes(png.begin() + at + 8, png.begin() + at + 8 + length);
    }
    at += 12 + static_cast<size_t>(length);
  }
  return {};
}

Bytes MakeJpeg(uint32_t width, uint32_t height, int components, int lumaH, int lumaV, bool rgb) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself and the caller has to free it.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults derive the stored colour space from in_color_space, so that must be set before,
  // and the RGB override and sampling factors after.
  jpeg_set_defaults(&cinfo);
  if (rgb) jpeg_set_colorspace(&cinfo, JCS_RGB);
  if (components == 3 && !rgb) {
    cinfo.comp_info[0].h_samp_factor = lumaH;
    cinfo.comp_info[0].v_samp_factor = lumaV;
  }
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * components);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        // A ramp along x, shifted by 60 per component and 2 per row, modulo 256. For width 4, x 3,
        // c 1, y 2 it is 191 + 60 + 4 = 255.
        row[x * components + c] = static_cast<uint8_t>((x * 255 / (width ? width : 1) + c * 60 + y * 2) & 0xFF);
      }
    }
    JSAMPROW rowPointer = row.data();
    jpeg_write_scanlines(&cinfo, &rowPointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes jpeg(buffer, buffer + size);
  free(buffer);
  return jpeg;
}

Bytes InsertSegments(const Bytes& jpeg, const std::vector<JpegMarker>& markers) {
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  for (const JpegMarker& m : markers) {
    // The length field includes its own two bytes: 3 data bytes are stored as 00 05. It has 16
    // bits, so data may be at most 65533 bytes.
    const size_t length = m.data.size() + 2;
    out.insert(out.end(), {0xFF, m.marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    out.insert(out.end(), m.data.begin(), m.data.end());
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::vector<JpegMarker> JpegSegments(const Bytes& jpeg) {
  std::vector<JpegMarker> segments;
  for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF;) {
    const uint8_t marker = jpeg[at + 1];
    const size_t length = (jpeg[at + 2] << 8) | jpeg[at + 3];
    // Entropy-coded data follows SOS, so the walk ends there. It also ends at a length that cannot
    // cover its own field or that runs past the file.
    if (marker == 0xDA || length < 2 || at + 2 + length > jpeg.size()) break;
    segments.push_back({marker, Bytes(jpeg.begin() + at + 4, jpeg.begin() + at + 2 + length)});
    at += 2 + length;
  }
  return segments;
}

Bytes MakeExif(int orientation, size_t size) {
  Bytes exif = {'M', 'M', 0, 42, 0, 0, 0, 8};
  const uint8_t entries = orientation > 0 ? 1 : 0;
  exif.insert(exif.end(), {0, entries});
  if (entries) {
    // Tag 0x0112, SHORT, count 1, value in the first two bytes of the value field.
    exif.insert(exif.end(), {0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<uint8_t>(orientation), 0, 0});
  }
  exif.insert(exif.end(), {0, 0, 0, 0});
  // Padding only ever grows the payload. Unpadded it is 26 bytes with the tag and 14 without.
  if (exif.size() < size) exif.resize(size, 0xAB);
  return exif;
}

int ExifOrientation(const uint8_t* data, size_t size) {
  // Only the layout written by MakeExif.
  if (size < 26 || data[9] == 0) return 0;
  return data[19];
}

}  // namespace avif_io_test
