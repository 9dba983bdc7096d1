// gainpair: the run record that carries every option, path and image record of one run, and the
// operations that load the inputs, drive the Ultra HDR encoder and decoder and measure the result.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include <ultrahdr_api.h>

// Option reader state, shared by getopt_s and main.
extern int optind_s;          // index of the next argument word to read
extern const char* optarg_s;  // value of the option just read (null when none)
extern int optopt_s;          // letter of the option just read

// Every option letter; a ':' after a letter means it takes the next word as its value.
inline constexpr const char kGainpairOptions[] =
    "p:y:i:g:f:w:h:C:c:t:q:o:O:m:j:e:a:b:z:R:s:M:Q:G:x:u:D:k:K:L:P";

// The option letter; -1 when no word is left; '?' after printing why the word was refused.
int getopt_s(int argc, char* const argv[], const char* optstring);
void usage(const char* program);

// The library's enums are C enums: option values pass through unchecked and the library refuses
// those it does not know. Out-of-range values are stored by their bits, never by an enum
// conversion, and read back as int.
template <class Enum>
Enum AsEnum(int value) {
  static_assert(sizeof(Enum) == sizeof(int));
  Enum e;
  std::memcpy(&e, &value, sizeof value);
  return e;
}
template <class Enum>
int EnumValue(const Enum& e) {
  static_assert(sizeof(Enum) == sizeof(int));
  int value;
  std::memcpy(&value, &e, sizeof value);
  return value;
}

// The YUV 4:4:4 layout with one 16-bit sample per component (10 bits used): a value of this
// program's own for the measurement, not one of the library's formats.
inline constexpr int kFormatYuv444TenBit = 101;

class GainpairInput {
 public:
  GainpairInput() = default;
  ~GainpairInput();
  GainpairInput(const GainpairInput&) = delete;
  GainpairInput& operator=(const GainpairInput&) = delete;

  // Inputs: raw planes and whole files into the records below.
  bool fillP010ImageHandle();
  bool fillRGBA1010102ImageHandle();
  bool fillRGBAF16ImageHandle();
  bool fillYuv420ImageHandle();
  bool fillRGBA8888ImageHandle();
  bool fillSdrCompressedImageHandle();
  bool fillGainMapCompressedImageHandle();
  bool fillUhdrImageHandle();
  bool fillExifMemoryBlock();

  // Gain-map metadata text file.
  bool fillGainMapMetadataDescriptor();
  void writeGainMapMetadataToFile(const uhdr_gainmap_metadata* metadata, std::ostream& out);

  // Drivers.
  bool encode();
  bool decode();

  // Measurement of an encoded result against its raw input.
  bool convertYuv420ToRGBImage();
  bool convertP010ToRGBImage();
  bool convertRgba8888ToYUV444Image();
  bool convertRgba1010102ToYUV444Image();
  void computeRGBSdrPSNR();
  void computeYUVSdrPSNR();
  void computeRGBHdrPSNR();
  void computeYUVHdrPSNR();

  // Paths, borrowed from the argument list.
  const char* hdrRawPath = nullptr;
  const char* sdrRawPath = nullptr;
  const char* sdrJpegPath = nullptr;
  const char* gainMapJpegPath = nullptr;
  const char* metadataPath = nullptr;
  const char* exifPath = nullptr;
  const char* ultraHdrPath = nullptr;
  const char* outputPath = nullptr;

  int32_t width = 0;
  int32_t height = 0;
  int32_t hdrFormat = 5;
  int32_t sdrFormat = 3;
  int32_t hdrGamut = 1;
  int32_t sdrGamut = 0;
  int32_t hdrTransfer = 1;
  int32_t baseQuality = 95;
  int32_t outTransfer = 1;
  int32_t outFormat = 5;
  bool hdrFullRange = false;
  int32_t gainMapScale = 1;
  int32_t gainMapQuality = 95;
  bool multiChannel = true;
  float gainMapGamma = 1.0f;
  bool useGpu = false;
  int32_t preset = 1;
  float minBoost = FLT_MIN;  // 2^-126: "not given"
  float maxBoost = FLT_MAX;  // "not given"
  float targetPeakNits = -1.0f;
  bool probeOnly = false;
  int32_t mode = 0;

  // Image records; every buffer behind them is malloc'ed here and freed by the destructor.
  uhdr_raw_image hdrP010{};
  uhdr_raw_image hdrRgba1010102{};
  uhdr_raw_image hdrRgbaF16{};
  uhdr_raw_image sdrYuv420{};
  uhdr_raw_image sdrRgba8888{};
  uhdr_compressed_image sdrJpeg{};
  uhdr_compressed_image gainMapJpeg{};
  uhdr_gainmap_metadata gainMapMetadata{};
  uhdr_mem_block exifBlock{};
  uhdr_compressed_image ultraHdrImage{};
  uhdr_raw_image decodedImage{};
  uhdr_raw_image yuv444Image{};
  double psnr[3] = {0, 0, 0};

 private:
  // Sets up `image` (format, colour, size, strides) and reads `path` into freshly allocated planes.
  bool fillRawImage(const char* path, uhdr_raw_image* image, int format, int gamut, int transfer,
                    int range);
  // The input record and the decoded image have the same size (else it says why and returns false).
  bool sameSizeAsDecoded(const uhdr_raw_image& input);
};

// Reads every option of the command line into the run record, the mode and the PSNR request, as
// atoi and atof read them; false after printing the usage for a refused word.
bool ReadCommandLine(int argc, char* argv[], GainpairInput* run, int* mode, int* computePsnr);

// Opens an input file for binary reading without waiting for a writer when it is a FIFO (one
// with none reads as empty); null when it cannot be opened.
FILE* OpenInput(const char* path);

// Reads the planes of a headerless raw file into the buffers already set in `image`.
bool loadFile(const char* path, uhdr_raw_image* image);
// Allocates `length` bytes into `data` and fills them from the start of the file.
bool loadFile(const char* path, void*& data, long long length);

// The first rule of the Ultra HDR decoder that `metadata` breaks, in words (for example
// "content boost max 52.6577 is below content boost min 100"); empty when it keeps them all.
std::string GainMapMetadataFault(const uhdr_gainmap_metadata& metadata);

// Bytes of one plane of a raw image of the given format, in the program's raw file layout;
// nothing when the size does not fit (or the plane does not exist, which gives 0).
struct PlaneSizes {
  size_t bytes[3] = {0, 0, 0};
};
bool RawPlaneSizes(int format, int64_t width, int64_t height, PlaneSizes* sizes);
