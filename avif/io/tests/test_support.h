// Helpers for the avif_io unit tests: scratch files, RAII images, captured output, fixtures built
// byte by byte (PNG chunks, JPEG segments, Exif) and the independent tools of the build root.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <avif/avif.h>

namespace avif_io_test {

using Bytes = std::vector<uint8_t>;

struct ImageDeleter {
  void operator()(avifImage* image) const { avifImageDestroy(image); }
};
using ImagePtr = std::unique_ptr<avifImage, ImageDeleter>;

// An empty image with the settings ovoenc puts on it before reading: BT.601 matrix, full range.
ImagePtr NewReadTarget(avifRange range = AVIF_RANGE_FULL,
                       avifMatrixCoefficients matrix = AVIF_MATRIX_COEFFICIENTS_BT601);
// An image with allocated planes; every sample of plane p is value(p, x, y).
ImagePtr NewImage(uint32_t width, uint32_t height, uint32_t depth, avifPixelFormat format,
                  bool alpha, avifRange range = AVIF_RANGE_FULL);
uint32_t Sample(const avifImage* image, int plane, uint32_t x, uint32_t y);
void SetSample(avifImage* image, int plane, uint32_t x, uint32_t y, uint32_t value);

// A fresh scratch folder per test, removed at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

void WriteFile(const std::string& path, const Bytes& data);
void WriteFile(const std::string& path, const std::string& data);
Bytes ReadFile(const std::string& path);
Bytes ToBytes(const std::string& text);

// Output of a call, stdout and stderr apart.
struct Captured {
  std::string out;
  std::string err;
};
void StartCapture();
Captured StopCapture();

// Runs a shell command of the build root's tools; returns its stdout, or nothing is checked when
// the tool is missing (the caller skips then).
bool ToolAvailable(const std::string& tool);
std::string RunTool(const std::string& command);

// PNG: signature, IHDR, the chunks before and after IDAT, IEND. Rows are raw (no filter byte).
struct PngChunk {
  std::string type;
  Bytes data;
};
Bytes MakePng(uint32_t width, uint32_t height, int bitDepth, int colorType, const Bytes& rows,
              const std::vector<PngChunk>& before = {}, const std::vector<PngChunk>& after = {});
// The chunk types of a PNG file in order.
std::vector<std::string> PngChunkTypes(const Bytes& png);
Bytes PngChunkData(const Bytes& png, const std::string& type);

// A JPEG of a smooth test pattern encoded by libjpeg; components 1 (gray) or 3; for 3 components
// the luma sampling factors choose 4:4:4 (1x1), 4:2:2 (2x1) or 4:2:0 (2x2); rgb stores RGB
// without colour transform.
Bytes MakeJpeg(uint32_t width, uint32_t height, int components, int lumaH = 2, int lumaV = 2,
               bool rgb = false);
// Inserts marker segments (marker byte, data after the length field) right after SOI.
struct JpegMarker {
  uint8_t marker;
  Bytes data;
};
Bytes InsertSegments(const Bytes& jpeg, const std::vector<JpegMarker>& markers);
std::vector<JpegMarker> JpegSegments(const Bytes& jpeg);  // up to SOS

// A big-endian TIFF/Exif payload with one Orientation tag (or none), padded to `size` bytes.
Bytes MakeExif(int orientation, size_t size = 0);
// The orientation stored in such a payload (0 when there is no tag).
int ExifOrientation(const uint8_t* data, size_t size);

}  // namespace avif_io_test
