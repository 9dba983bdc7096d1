// PSNR of an encoded result against the raw input it came from: per-channel RGB, and for 4:2:0
// inputs also YUV against the decoded image converted to 4:4:4 (its chroma averaged over 2x2).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "common/checked_size.h"
#include "gainpair/gainpair_input.h"

namespace {

using Matrix = float[3][3];

// Y'CbCr of BT.601, BT.709 and BT.2020: luma row Kr, 1-Kr-Kb, Kb; chroma scaled to -0.5..0.5.
constexpr Matrix BT601RGBtoYUVMatrix = {
    {0.299f, 0.587f, 0.114f}, {-0.168735892f, -0.331264138f, 0.5f}, {0.5f, -0.418687612f, -0.0813124105f}};
// Columns are Y, Cb, Cr. The outer entries follow from the luma weights: 1.402 is 2 * (1 - 0.299)
// and 1.772 is 2 * (1 - 0.114). The zeros in the first and last rows are relied on by
// convertYuv420ToRGBImage, which leaves those terms out.
constexpr Matrix BT601YUVtoRGBMatrix = {
    {1.0f, 0.0f, 1.402f}, {1.0f, -0.344136268f, -0.714136302f}, {1.0f, 1.772f, 0.0f}};
// The luma row adds up to 1 and the chroma rows to 0, so a grey pixel keeps its level as luma and
// gets no chroma. The other RGB to YUV matrices share this property.
constexpr Matrix BT709RGBtoYUVMatrix = {
    {0.2126f, 0.7152f, 0.0722f}, {-0.1145721f, -0.385427892f, 0.5f}, {0.5f, -0.454152912f, -0.0458470918f}};
constexpr Matrix BT709YUVtoRGBMatrix = {
    {1.0f, 0.0f, 1.5748f}, {1.0f, -0.187324256f, -0.46812427f}, {1.0f, 1.8556f, 0.0f}};
constexpr Matrix BT2020RGBtoYUVMatrix = {
    {0.2627f, 0.678f, 0.0593f}, {-0.139630064f, -0.360369921f, 0.5f}, {0.5f, -0.4597857f, -0.0402142964f}};
// Built the same way from the BT.2020 weights: 1.4746 is 2 * (1 - 0.2627) and 1.8814 is 2 * (1 -
// 0.0593).
constexpr Matrix BT2020YUVtoRGBMatrix = {
    {1.0f, 0.0f, 1.4746f}, {1.0f, -0.164553136f, -0.571353137f}, {1.0f, 1.8814f, 0.0f}};

// Display P3 has no Y'CbCr matrix of its own; BT.601's serves it. Unknown gamuts fall back to
// BT.2020 (10-bit) or BT.601 (8-bit).
const Matrix& MatrixFor(int gamut, bool tenBit, bool toYuv) {
  // The gamut comes as an int because it may be an option value outside the library's enum. The
  // result refers to a constant at namespace scope, so callers may keep the reference.
  switch (gamut) {
    case UHDR_CG_BT_709:
      return toYuv ? BT709RGBtoYUVMatrix : BT709YUVtoRGBMatrix;
    case UHDR_CG_DISPLAY_P3:
      return toYuv ? BT601RGBtoYUVMatrix : BT601YUVtoRGBMatrix;
    case UHDR_CG_BT_2100:
      return toYuv ? BT2020RGBtoYUVMatrix : BT2020YUVtoRGBMatrix;
    default:
      break;
  }
  std::cerr << "color matrix not present for gamut " << gamut
            << (tenBit ? " using BT2020Matrix" : " using BT601Matrix") << std::endl;
  if (tenBit) return toYuv ? BT2020RGBtoYUVMatrix : BT2020YUVtoRGBMatrix;
  return toYuv ? BT601RGBtoYUVMatrix : BT601YUVtoRGBMatrix;
}

float Dot(const float (&row)[3], float a, float b, float c) { return row[0] * a + row[1] * b + row[2] * c; }

// Clamps a value already scaled to code values and truncates it (the added 0.5 makes it round).
uint32_t Code(float v, float low, float high) {
  // The clamp has to come before the cast, since converting a negative float to an unsigned type
  // is undefined. Full red in 8 bits arrives as 255.5, is clamped to 255 and stays 255; 100.7
  // arrives as 101.2 and gives 101.
  return static_cast<uint32_t>(std::clamp(v, low, high));
}

// Gives decibels. No samples give 0, and identical images give 100 in place of the infinity the
// formula would produce. A mean squared error of 1 gives about 48.1 with the 8-bit peak 255 * 255
// and about 60.2 with the 10-bit peak 1023 * 1023.
double Psnr(uint64_t squaredErrors, uint64_t samples, double peakSquared) {
  if (samples == 0) return 0;
  const double mse = static_cast<double>(squaredErrors) / static_cast<double>(samples);
  return mse == 0 ? 100 : 10 * std::log10(peakSquared / mse);
}

// Frees `image`'s planes and allocates `planes` new ones of `planeBytes` each.
bool Allocate(uhdr_raw_image* image, int planes, size_t planeBytes) {
  // Goes over the whole plane array and not just the first `planes` entries, so a record that had
  // three planes keeps no old ones when it gets one. Setting the pointers to null keeps the
  // record's destructor from freeing them twice if a later allocation fails.
  for (void*& plane : image->planes) {
    std::free(plane);
    plane = nullptr;
  }
  for (int i = 0; i < planes; ++i) {
    image->planes[i] = std::malloc(planeBytes);
    // Planes allocated before the failing one stay in the record, which owns them. The plane that
    // failed is null, and the measurements look for that.
    if (image->planes[i] == nullptr) {
      std::cerr << "failed to allocate memory for psnr computation" << std::endl;
      return false;
    }
  }
  return true;
}

// Sets `dst` up as a full-range image of `src`'s size and colour with `planes` new planes of
// `bytesPerSample` bytes a pixel, rows packed; false when the size does not fit or the memory is
// not there (its old planes may then be gone, its other fields are left as they were).
bool PrepareDestination(const uhdr_raw_image& src, uhdr_img_fmt_t format, int planes,
                        size_t bytesPerSample, uhdr_raw_image* dst) {
  // The product is checked for overflow before anything is freed, so a size that does not fit
  // leaves the old planes in place. A 1920 x 1080 image at 4 bytes a pixel needs 8294400 bytes.
  const std::optional<size_t> bytes = lumra::CheckedMul(src.w, src.h, bytesPerSample);
  // `src` and `dst` must be different records, because Allocate frees the planes of `dst` before
  // the caller has read those of `src`.
  if (!bytes || !Allocate(dst, planes, *bytes)) return false;
  dst->fmt = format;
  // Gamut and transfer travel with the pixels because the HDR measurements compare them with the
  // other image's and warn when they differ.
  dst->cg = src.cg;
  dst->ct = src.ct;
  dst->range = UHDR_CR_FULL_RANGE;
  dst->w = src.w;
  dst->h = src.h;
  // Strides count pixels, not bytes; the conversions index typed pointers with them or multiply by
  // the pixel size themselves.
  for (int i = 0; i < 3; ++i) dst->stride[i] = i < planes ? src.w : 0;
  return true;
}

// The measurement compares against one decoded format; any other is said and skipped.
bool OutputFormatIs(int32_t outFormat, int expected) {
  if (outFormat == expected) return true;
  std::cout << "psnr not supported for output format " << outFormat << std::endl;
  return false;
}

// 4:2:0 inputs whose chroma the conversions and measurements can index everywhere.
bool EvenSized(const uhdr_raw_image& image) {
  // With an odd width of 5, the last column j = 4 would ask for chroma sample 2, while half the
  // width rounds down to 2 samples, 0 and 1. Even sizes also make the 2x2 blocks cover the image
  // exactly, so a quarter of the pixel count is the number of chroma samples.
  return image.w >= 2 && image.h >= 2 && image.w % 2 == 0 && image.h % 2 == 0;
}

// PSNR of each channel's summed squared errors over its own sample count, kept in `psnr` and
// printed after `label`.
void Report(const char* label, const uint64_t (&sums)[3], const size_t (&samples)[3],
            double peakSquared, double (&psnr)[3]) {
  // `psnr` is the run record's own array, so a YUV measurement made after an RGB one replaces its
  // figures.
  for (int c = 0; c < 3; ++c) psnr[c] = Psnr(sums[c], samples[c], peakSquared);
  std::cout << label << psnr[0] << " \t " << psnr[1] << " \t " << psnr[2] << std::endl;
}

// Prints and nothing more: the measurement that returns through it leaves `psnr` as it was.
void InvalidPointers() {
  std::cerr << "invalid src or dst pointer for psnr computation " << std::endl;
}

}  // namespace

// The measurements walk both images with the same row and column limits, so a difference in size
// would read past the smaller one.
bool GainpairInput::sameSizeAsDecoded(const uhdr_raw_image& input) {
  if (input.w == decodedImage.w && input.h == decodedImage.h) return true;
  std::cerr << "cannot compute psnr: the decoded image is " << decodedImage.w << " x "
            << decodedImage.h << ", the input " << input.w << " x " << input.h << std::endl;
  return false;
}

// Fills sdrRgba8888 from the planar 4:2:0 input, with one chroma pair shared by a 2x2 block, and
// has to run before computeRGBSdrPSNR for such inputs. The input planes stay in place for
// computeYUVSdrPSNR. It returns true even when nothing was converted.
bool GainpairInput::convertYuv420ToRGBImage() {
  const uhdr_raw_image& src = sdrYuv420;
  if (src.planes[0] == nullptr || src.planes[1] == nullptr || src.planes[2] == nullptr ||
      !EvenSized(src)) {
    return true;  // nothing converted: the measurement reports the missing buffer
  }
  uhdr_raw_image& dst = sdrRgba8888;
  if (!PrepareDestination(src, UHDR_IMG_FMT_32bppRGBA8888, 1, 4, &dst)) return true;
  const Matrix& m = MatrixFor(sdrGamut, false, false);
  const auto* y = static_cast<const uint8_t*>(src.planes[0]);
  const auto* u = static_cast<const uint8_t*>(src.planes[1]);
  const auto* v = static_cast<const uint8_t*>(src.planes[2]);
  auto* out = static_cast<uint32_t*>(dst.planes[0]);
  for (size_t i = 0; i < src.h; ++i) {
    for (size_t j = 0; j < src.w; ++j) {
      const float Y = y[i * src.stride[0] + j] / 255.0f;
      // Chroma is stored around 128, so 128 becomes 0, no colour. Halving the row and the column
      // picks the sample of the pixel's 2x2 block.
      const float U = (u[(i / 2) * src.stride[1] + j / 2] - 128) / 255.0f;
      const float V = (v[(i / 2) * src.stride[2] + j / 2] - 128) / 255.0f;
      // With the factor 1.402, luma 100 and V sample 148 give 100 + 1.402 * 20 + 0.5 = 128.54, so
      // red is 128.
      const uint32_t R = Code((Y + m[0][2] * V) * 255.0f + 0.5f, 0, 255);
      const uint32_t G = Code((Y + m[1][1] * U + m[1][2] * V) * 255.0f + 0.5f, 0, 255);
      const uint32_t B = Code((Y + m[2][1] * U) * 255.0f + 0.5f, 0, 255);
      // Red goes into the lowest byte, so on a little-endian machine the bytes in memory are R, G,
      // B, A, the order in which computeRGBSdrPSNR reads them. Alpha is set to opaque.
      out[i * dst.stride[0] + j] = R | (G << 8) | (B << 16) | (0xFFu << 24);
    }
  }
  return true;
}

// Fills hdrRgba1010102 from the P010 input so that computeRGBHdrPSNR can compare it with the
// decoded image. The P010 planes are kept, since the YUV measurement needs them later. As in the
// 8-bit conversion, true does not mean that something was converted.
bool GainpairInput::convertP010ToRGBImage() {
  const uhdr_raw_image& src = hdrP010;
  if (src.planes[0] == nullptr || src.planes[1] == nullptr || !EvenSized(src)) return true;
  uhdr_raw_image& dst = hdrRgba1010102;
  if (!PrepareDestination(src, UHDR_IMG_FMT_32bppRGBA1010102, 1, 4, &dst)) return true;
  const Matrix& m = MatrixFor(hdrGamut, true, false);
  const bool fullRange = EnumValue(src.range) == UHDR_CR_FULL_RANGE;
  const auto* luma = static_cast<const uint16_t*>(src.planes[0]);
  const auto* chroma = static_cast<const uint16_t*>(src.planes[1]);
  auto* out = static_cast<uint32_t*>(dst.planes[0]);
  for (size_t i = 0; i < src.h; ++i) {
    for (size_t j = 0; j < src.w; ++j) {
      // P010 holds its 10 bits at the top of a 16-bit sample, so a stored 32768 is code 512.
      const int Y = luma[i * src.stride[0] + j] >> 6;
      // Cb and Cr alternate in one plane. Clearing the lowest bit of the column finds the start of
      // the pair: columns 4 and 5 both read Cb at 4 and Cr at 5.
      const size_t pair = (i / 2) * src.stride[1] + (j & ~size_t{1});
      const int Cb = chroma[pair] >> 6;
      const int Cr = chroma[pair + 1] >> 6;
      float y, u, v;
      if (fullRange) {
        y = Y / 1023.0f;
        u = Cb / 1023.0f - 0.5f;
        v = Cr / 1023.0f - 0.5f;
      } else {
        // Narrow range maps luma 64..940 to 0..1 and chroma 64..960 to -0.5..0.5, and codes
        // outside are held at the ends. Luma 502 gives (502 - 64) / 876 = 0.5, chroma 512 gives 0.
        y = Y < 64 ? 0.0f : (std::min(Y, 940) - 64) / 876.0f;
        u = Cb < 64 ? -0.5f : (std::min(Cb, 960) - 512) / 896.0f;
        v = Cr < 64 ? -0.5f : (std::min(Cr, 960) - 512) / 896.0f;
      }
      const uint32_t R = Code(Dot(m[0], y, u, v) * 1023.0f + 0.5f, 0, 1023);
      const uint32_t G = Code(Dot(m[1], y, u, v) * 1023.0f + 0.5f, 0, 1023);
      const uint32_t B = Code(Dot(m[2], y, u, v) * 1023.0f + 0.5f, 0, 1023);
      // 10 bits per colour from the bottom up, with the two top bits set for opaque alpha.
      out[i * dst.stride[0] + j] = R | (G << 10) | (B << 20) | (3u << 30);
    }
  }
  return true;
}

// Needs the decoded image, so decode has to come first. It writes full-size chroma planes into
// yuv444Image, and the averaging down to 4:2:0 is left to computeYUVSdrPSNR.
bool GainpairInput::convertRgba8888ToYUV444Image() {
  const uhdr_raw_image& src = decodedImage;
  if (src.planes[0] == nullptr) return true;
  uhdr_raw_image& dst = yuv444Image;
  if (!PrepareDestination(src, UHDR_IMG_FMT_24bppYCbCr444, 3, 1, &dst)) return true;
  const Matrix& m = MatrixFor(EnumValue(src.cg), false, true);
  const auto* in = static_cast<const uint8_t*>(src.planes[0]);
  uint8_t* planes[3] = {static_cast<uint8_t*>(dst.planes[0]), static_cast<uint8_t*>(dst.planes[1]),
                        static_cast<uint8_t*>(dst.planes[2])};
  for (size_t i = 0; i < src.h; ++i) {
    for (size_t j = 0; j < src.w; ++j) {
      const uint8_t* pixel = in + (i * src.stride[0] + j) * 4;
      const float r = pixel[0] / 255.0f, g = pixel[1] / 255.0f, b = pixel[2] / 255.0f;
      const size_t at = i * dst.stride[0] + j;
      planes[0][at] = static_cast<uint8_t>(Code(Dot(m[0], r, g, b) * 255.0f + 0.5f, 0, 255));
      // The offset of 128 puts grey at 128. Pure blue reaches 0.5 * 255 + 0.5 + 128 = 256, which
      // the clamp brings back to 255; without it the cast to a byte would wrap to 0.
      planes[1][at] = static_cast<uint8_t>(Code(Dot(m[1], r, g, b) * 255.0f + 0.5f + 128.0f, 0, 255));
      planes[2][at] = static_cast<uint8_t>(Code(Dot(m[2], r, g, b) * 255.0f + 0.5f + 128.0f, 0, 255));
    }
  }
  return true;
}

// The 10-bit counterpart, which also needs hdrP010, because the range of that input decides how
// the samples are scaled. Results sit in the low 10 bits of the 16-bit samples, unlike P010's, so
// computeYUVHdrPSNR reads them without a shift.
bool GainpairInput::convertRgba1010102ToYUV444Image() {
  const uhdr_raw_image& src = decodedImage;
  if (src.planes[0] == nullptr) return true;
  uhdr_raw_image& dst = yuv444Image;
  if (!PrepareDestination(src, AsEnum<uhdr_img_fmt_t>(kFormatYuv444TenBit), 3, 2, &dst)) {
    return true;
  }
  // The 10-bit samples keep the range of the input they are measured against.
  dst.range = hdrP010.range;
  // The matrix follows the gamut of the decoded image, not the -C option.
  const Matrix& m = MatrixFor(EnumValue(src.cg), true, true);
  const bool fullRange = EnumValue(hdrP010.range) == UHDR_CR_FULL_RANGE;
  const auto* in = static_cast<const uint32_t*>(src.planes[0]);
  uint16_t* planes[3] = {static_cast<uint16_t*>(dst.planes[0]), static_cast<uint16_t*>(dst.planes[1]),
                         static_cast<uint16_t*>(dst.planes[2])};
  for (size_t i = 0; i < src.h; ++i) {
    for (size_t j = 0; j < src.w; ++j) {
      const uint32_t word = in[i * src.stride[0] + j];
      const float r = (word & 0x3FF) / 1023.0f;
      const float g = ((word >> 10) & 0x3FF) / 1023.0f;
      const float b = ((word >> 20) & 0x3FF) / 1023.0f;
      const size_t at = i * dst.stride[0] + j;
      if (fullRange) {
        planes[0][at] = static_cast<uint16_t>(Code(Dot(m[0], r, g, b) * 1023.0f + 0.5f, 0, 1023));
        // Full-range chroma is moved by half before scaling, the reverse of what
        // convertP010ToRGBImage does. Grey gives 0.5 * 1023 + 0.5 = 512.
        planes[1][at] = static_cast<uint16_t>(Code((Dot(m[1], r, g, b) + 0.5f) * 1023.0f + 0.5f, 0, 1023));
        planes[2][at] = static_cast<uint16_t>(Code((Dot(m[2], r, g, b) + 0.5f) * 1023.0f + 0.5f, 0, 1023));
      } else {
        // White gives 876 + 64 + 0.5 = 940.5 and is clamped to 940; black gives 64.
        planes[0][at] = static_cast<uint16_t>(Code(Dot(m[0], r, g, b) * 876.0f + 64.0f + 0.5f, 64, 940));
        planes[1][at] = static_cast<uint16_t>(Code(Dot(m[1], r, g, b) * 896.0f + 512.0f + 0.5f, 64, 960));
        planes[2][at] = static_cast<uint16_t>(Code(Dot(m[2], r, g, b) * 896.0f + 512.0f + 0.5f, 64, 960));
      }
    }
  }
  return true;
}

// Compares sdrRgba8888, either loaded as it is or made by convertYuv420ToRGBImage, with the
// decoded image. Alpha is left out.
void GainpairInput::computeRGBSdrPSNR() {
  if (!OutputFormatIs(outFormat, UHDR_IMG_FMT_32bppRGBA8888)) return;
  if (sdrRgba8888.planes[0] == nullptr || decodedImage.planes[0] == nullptr) return InvalidPointers();
  if (!sameSizeAsDecoded(sdrRgba8888)) return;
  const auto* a = static_cast<const uint8_t*>(sdrRgba8888.planes[0]);
  const auto* b = static_cast<const uint8_t*>(decodedImage.planes[0]);
  const size_t pixels = static_cast<size_t>(decodedImage.w) * decodedImage.h;
  uint64_t sums[3] = {0, 0, 0};
  // One index runs over both buffers without a stride, so the rows of both have to be packed.
  for (size_t p = 0; p < pixels; ++p) {
    for (int c = 0; c < 3; ++c) {
      // Widening to a signed type first lets the difference be negative; its square then fits the
      // unsigned sum.
      const int64_t d = int64_t{a[p * 4 + c]} - b[p * 4 + c];
      sums[c] += static_cast<uint64_t>(d * d);
    }
  }
  Report("psnr rgb: \t", sums, {pixels, pixels, pixels}, 65025.0, psnr);
}

void GainpairInput::computeRGBHdrPSNR() {
  if (!OutputFormatIs(outFormat, UHDR_IMG_FMT_32bppRGBA1010102)) return;
  if (hdrRgba1010102.planes[0] == nullptr || decodedImage.planes[0] == nullptr) {
    return InvalidPointers();
  }
  if (!sameSizeAsDecoded(hdrRgba1010102)) return;
  // A different transfer or gamut makes the figures less meaningful but not impossible to compute,
  // so it is reported and the measurement goes on.
  if (EnumValue(decodedImage.ct) != EnumValue(hdrRgba1010102.ct)) {
    std::cout << "input color transfer and output color transfer are not identical, rgb psnr "
                 "results may be unreliable"
              << std::endl;
  }
  if (EnumValue(decodedImage.cg) != EnumValue(hdrRgba1010102.cg)) {
    std::cout << "input color gamut and output color gamut are not identical, rgb psnr results "
                 "may be unreliable"
              << std::endl;
  }
  const auto* a = static_cast<const uint32_t*>(hdrRgba1010102.planes[0]);
  const auto* b = static_cast<const uint32_t*>(decodedImage.planes[0]);
  const size_t pixels = static_cast<size_t>(decodedImage.w) * decodedImage.h;
  uint64_t sums[3] = {0, 0, 0};
  for (size_t p = 0; p < pixels; ++p) {
    for (int c = 0; c < 3; ++c) {
      // Channel c starts at bit 10 * c, so green is bits 10 to 19. As above, the single index
      // needs packed rows in both images.
      const int64_t d = int64_t{(a[p] >> (10 * c)) & 0x3FF} - int64_t{(b[p] >> (10 * c)) & 0x3FF};
      sums[c] += static_cast<uint64_t>(d * d);
    }
  }
  Report("psnr rgb: \t", sums, {pixels, pixels, pixels}, 1046529.0, psnr);
}

// Needs convertRgba8888ToYUV444Image to have filled yuv444Image. Luma is compared pixel by pixel,
// while the decoded chroma is first averaged down to the input's 4:2:0 grid.
void GainpairInput::computeYUVSdrPSNR() {
  if (!OutputFormatIs(outFormat, UHDR_IMG_FMT_32bppRGBA8888)) return;
  const uhdr_raw_image& in = sdrYuv420;
  const uhdr_raw_image& out = yuv444Image;
  if (in.planes[0] == nullptr || in.planes[1] == nullptr || in.planes[2] == nullptr ||
      out.planes[0] == nullptr || out.planes[1] == nullptr || out.planes[2] == nullptr) {
    return InvalidPointers();
  }
  if (!sameSizeAsDecoded(in) || out.w != in.w || out.h != in.h || !EvenSized(in)) return;
  uint64_t sums[3] = {0, 0, 0};
  const auto* planeIn = static_cast<const uint8_t*>(in.planes[0]);
  const auto* planeOut = static_cast<const uint8_t*>(out.planes[0]);
  for (size_t i = 0; i < out.h; ++i) {
    for (size_t j = 0; j < out.w; ++j) {
      const int64_t d = int64_t{planeIn[i * in.stride[0] + j]} - planeOut[i * out.stride[0] + j];
      sums[0] += static_cast<uint64_t>(d * d);
    }
  }
  for (int c = 1; c < 3; ++c) {
    const auto* chromaIn = static_cast<const uint8_t*>(in.planes[c]);
    const auto* chromaOut = static_cast<const uint8_t*>(out.planes[c]);
    const size_t s = out.stride[c];
    for (size_t i = 0; i + 1 < out.h; i += 2) {
      for (size_t j = 0; j + 1 < out.w; j += 2) {
        // Adding 2 before the shift rounds the mean to the nearest code: 100, 101, 101 and 101 add
        // up to 403, and 405 >> 2 is 101.
        const int mean = (chromaOut[i * s + j] + chromaOut[i * s + j + 1] + chromaOut[(i + 1) * s + j] +
                          chromaOut[(i + 1) * s + j + 1] + 2) >> 2;
        const int64_t d = int64_t{chromaIn[(i / 2) * in.stride[c] + j / 2]} - mean;
        sums[c] += static_cast<uint64_t>(d * d);
      }
    }
  }
  const size_t pixels = static_cast<size_t>(out.w) * out.h;
  // Chroma has one sample per four pixels, so 1920 x 1080 divides the luma sum by 2073600 and each
  // chroma sum by 518400.
  Report("psnr yuv: \t", sums, {pixels, pixels >> 2, pixels >> 2}, 65025.0, psnr);
}

// Compares the P010 input with the planes made by convertRgba1010102ToYUV444Image, which has to
// run after the decode and before this.
void GainpairInput::computeYUVHdrPSNR() {
  if (!OutputFormatIs(outFormat, UHDR_IMG_FMT_32bppRGBA1010102)) return;
  const uhdr_raw_image& in = hdrP010;
  const uhdr_raw_image& out = yuv444Image;
  if (in.planes[0] == nullptr || in.planes[1] == nullptr || out.planes[0] == nullptr ||
      out.planes[1] == nullptr || out.planes[2] == nullptr) {
    return InvalidPointers();
  }
  if (!sameSizeAsDecoded(in) || out.w != in.w || out.h != in.h || !EvenSized(in)) return;
  const char* const kWarnings[3] = {
      "input color transfer and output color transfer are not identical, yuv psnr results may be "
      "unreliable",
      "input color gamut and output color gamut are not identical, yuv psnr results may be "
      "unreliable",
      "input range and output range are not identical, yuv psnr results may be unreliable"};
  if (EnumValue(out.ct) != EnumValue(in.ct)) std::cout << kWarnings[0] << std::endl;
  if (EnumValue(out.cg) != EnumValue(in.cg)) std::cout << kWarnings[1] << std::endl;
  if (EnumValue(out.range) != EnumValue(in.range)) std::cout << kWarnings[2] << std::endl;

  // A range other than full counts as narrow, as in both 10-bit conversions, so the two sides are
  // scaled alike.
  const bool limited = EnumValue(in.range) != UHDR_CR_FULL_RANGE;
  auto inputLuma = [&](uint16_t sample) {
    const int v = sample >> 6;
    // The converted samples were clamped to 64..940, so the input is held to the same limits: a
    // raw code of 1000 counts as 940 and does not add an error for a level the other side cannot
    // hold.
    return limited ? std::clamp(v, 64, 940) : v;
  };
  auto inputChroma = [&](uint16_t sample) {
    const int v = sample >> 6;
    return limited ? std::clamp(v, 64, 960) : v;
  };
  uint64_t sums[3] = {0, 0, 0};
  const auto* luma = static_cast<const uint16_t*>(in.planes[0]);
  const auto* lumaOut = static_cast<const uint16_t*>(out.planes[0]);
  for (size_t i = 0; i < out.h; ++i) {
    for (size_t j = 0; j < out.w; ++j) {
      const int64_t d = int64_t{inputLuma(luma[i * in.stride[0] + j])} -
                        (lumaOut[i * out.stride[0] + j] & 0x3FF);
      sums[0] += static_cast<uint64_t>(d * d);
    }
  }
  const auto* chroma = static_cast<const uint16_t*>(in.planes[1]);
  for (int c = 1; c < 3; ++c) {
    const auto* chromaOut = static_cast<const uint16_t*>(out.planes[c]);
    const size_t s = out.stride[c];
    // Captures the plane of the current channel and its stride, and returns an int, so the sum of
    // four samples has room.
    auto at = [&](size_t i, size_t j) { return chromaOut[i * s + j] & 0x3FF; };
    for (size_t i = 0; i + 1 < out.h; i += 2) {
      for (size_t j = 0; j + 1 < out.w; j += 2) {
        const int mean = (at(i, j) + at(i, j + 1) + at(i + 1, j) + at(i + 1, j + 1) + 2) >> 2;
        // Both chroma channels come from the interleaved plane: j is even, so c = 1 reads Cb at j
        // and c = 2 reads Cr at j + 1.
        const int64_t d = int64_t{inputChroma(chroma[(i / 2) * in.stride[1] + j + (c - 1)])} - mean;
        sums[c] += static_cast<uint64_t>(d * d);
      }
    }
  }
  const size_t pixels = static_cast<size_t>(out.w) * out.h;
  Report("psnr yuv: \t", sums, {pixels, pixels >> 2, pixels >> 2}, 1046529.0, psnr);
}
