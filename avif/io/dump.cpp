/*
 * Prints readable reports about AVIF images, decoders, library versions and failures to standard
 * output. The image and container entry points both go through DumpImage, which prints the basic
 * properties and then hands over to the transform and gain-map printers. They differ in where
 * alpha presence and the grid size come from, and the container dump adds the repeat count. The
 * labels carry their own padding and colons, so a new line has to be aligned by hand.
 */
#include "avif/io/dump.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace {

// Any value other than full range prints as "Limited".
const char* RangeName(avifRange range) { return range == AVIF_RANGE_FULL ? "Full" : "Limited"; }

// The size alone decides presence. The label is printed as given, with its bullet, padding and
// colon.
void PrintPayload(const char* label, const avifRWData& data) {
  if (data.size > 0) {
    printf("%sPresent (%zu bytes)\n", label, data.size);
  } else {
    printf("%sAbsent\n", label);
  }
}

// "name: n/d", followed by the reduced fraction when it differs.
void PrintFraction(const char* name, int32_t numerator, int32_t denominator) {
  printf("%s: %d/%d", name, numerator, denominator);
  // A zero denominator is printed as it stands, since there is nothing to reduce. Otherwise 6/4
  // has divisor 2 and gives "6/4 (3/2)", while 3/2 has divisor 1 and gets no second form.
  if (denominator != 0) {
    // Taking the magnitudes in 64 bits matters for INT32_MIN, whose absolute value does not fit in
    // 32 bits. The sign stays with the numerator or denominator, so -6/4 reduces to -3/2.
    const int64_t divisor = std::gcd(std::llabs(numerator), std::llabs(denominator));
    if (divisor > 1) {
      printf(" (%d/%d)", static_cast<int>(numerator / divisor),
             static_cast<int>(denominator / divisor));
    }
  }
}

// Prints the raw clean aperture fractions first, so they are visible even when no crop rectangle
// can be derived from them.
void PrintCleanAperture(const avifImage* image) {
  const avifCleanApertureBox& clap = image->clap;
  printf("    * clap (Clean Aperture): ");
  PrintFraction("W", static_cast<int32_t>(clap.widthN), static_cast<int32_t>(clap.widthD));
  printf(", ");
  PrintFraction("H", static_cast<int32_t>(clap.heightN), static_cast<int32_t>(clap.heightD));
  printf(", ");
  // The box stores its fields as unsigned 32-bit numbers although offsets may be negative. The
  // cast makes 0xFFFFFFFF print as -1 rather than 4294967295.
  PrintFraction("hOff", static_cast<int32_t>(clap.horizOffN), static_cast<int32_t>(clap.horizOffD));
  printf(", ");
  PrintFraction("vOff", static_cast<int32_t>(clap.vertOffN), static_cast<int32_t>(clap.vertOffD));
  printf("\n");

  avifCropRect rect;
  avifDiagnostics diag;
  // The structure starts uninitialised, and its text is printed on failure, so it has to be a
  // valid empty string before the library call.
  avifDiagnosticsClearError(&diag);
  if (avifCropRectFromCleanApertureBox(&rect, &clap, image->width, image->height, &diag)) {
    printf("      * Valid, derived crop rect: X: %d, Y: %d, W: %d, H: %d%s\n",
           static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.width),
           static_cast<int>(rect.height),
           avifCropRectRequiresUpsampling(&rect, image->yuvFormat) ? " (upsample before cropping)"
                                                                   : "");
  } else {
    printf("      * Invalid: %s\n", diag.error);
  }
}

void PrintTransforms(const avifImage* image) {
  // The flags say which of the pasp, clap, irot and imir fields hold a meaning; a field whose flag
  // is clear is not printed.
  if (image->transformFlags == AVIF_TRANSFORM_NONE) {
    printf(" * Transformations: None\n");
    return;
  }
  printf(" * Transformations:\n");
  if (image->transformFlags & AVIF_TRANSFORM_PASP) {
    printf("    * pasp (Aspect Ratio)  : %d/%d\n", static_cast<int>(image->pasp.hSpacing),
           static_cast<int>(image->pasp.vSpacing));
  }
  if (image->transformFlags & AVIF_TRANSFORM_CLAP) PrintCleanAperture(image);
  if (image->transformFlags & AVIF_TRANSFORM_IROT) {
    // The angle is a count of quarter turns, not degrees: 1 stands for 90.
    printf("    * irot (Rotation)      : %u\n", image->irot.angle);
  }
  if (image->transformFlags & AVIF_TRANSFORM_IMIR) {
    printf("    * imir (Mirror)        : %u (%s)\n", image->imir.axis,
           image->imir.axis == 1 ? "left-to-right" : "top-to-bottom");
  }
}

// Headroom as a decimal number, 13/10 giving 1.3. A zero denominator gives 0.0 instead of a
// division by zero.
double Headroom(const avifUnsignedFraction& headroom) {
  return headroom.d == 0 ? 0.0 : static_cast<double>(headroom.n) / headroom.d;
}

// Tells three cases apart: no gain map at all, a record without pixels, and a record with an
// image, which alone gets the full details.
void PrintGainMap(const avifImage* image) {
  printf(" * Gain map       : ");
  const avifGainMap* gainMap = image->gainMap;
  if (gainMap == nullptr) {
    printf("Absent\n");
    return;
  }
  if (gainMap->image == nullptr) {
    printf("Present (but ignored)\n");
    return;
  }
  const avifImage* gainMapImage = gainMap->image;
  // The HDR or SDR label follows the headroom's numerator, not the rounded text: 0/1 is SDR, and
  // 1/1000 prints as 0.00 but is labelled HDR.
  printf("%ux%u pixels, %u bit, %s, %s Range, Matrix Coeffs. %u, Base Headroom %.2f (%s), "
         "Alternate Headroom %.2f (%s)\n",
         gainMapImage->width, gainMapImage->height, gainMapImage->depth,
         avifPixelFormatToString(gainMapImage->yuvFormat), RangeName(gainMapImage->yuvRange),
         static_cast<unsigned>(gainMapImage->matrixCoefficients), Headroom(gainMap->baseHdrHeadroom),
         gainMap->baseHdrHeadroom.n != 0 ? "HDR" : "SDR", Headroom(gainMap->alternateHdrHeadroom),
         gainMap->alternateHdrHeadroom.n != 0 ? "HDR" : "SDR");
  printf(" * Alternate image:\n");
  printf("    * Color Primaries: %u\n", static_cast<unsigned>(gainMap->altColorPrimaries));
  printf("    * Transfer Char. : %u\n", static_cast<unsigned>(gainMap->altTransferCharacteristics));
  printf("    * Matrix Coeffs. : %u\n", static_cast<unsigned>(gainMap->altMatrixCoefficients));
  PrintPayload("    * ICC Profile    : ", gainMap->altICC);
  // Zero in the alternate image's depth, plane count or light levels counts as not given, and the
  // line is left out.
  if (gainMap->altDepth != 0) printf("    * Bit Depth      : %u\n", gainMap->altDepth);
  if (gainMap->altPlaneCount != 0) printf("    * Planes         : %u\n", gainMap->altPlaneCount);
  if (gainMap->altCLLI.maxCLL != 0 || gainMap->altCLLI.maxPALL != 0) {
    printf("    * CLLI           : %hu, %hu\n", gainMap->altCLLI.maxCLL, gainMap->altCLLI.maxPALL);
  }
  printf("\n");
}

// Alpha presence is a parameter because the two callers learn it differently, one from the planes
// and one from the decoder.
void DumpImage(const avifImage* image, uint32_t gridCols, uint32_t gridRows, bool alphaPresent,
               avifProgressiveState progressiveState) {
  // The product of two 32-bit numbers fits in 64 bits: 65536 columns of 65536 pixels already pass
  // the 32-bit limit.
  uint64_t width = image->width;
  uint64_t height = image->height;
  // With cells of 512x512 in a 4x2 grid the printed resolution is 2048x1024. A zero in either
  // count leaves the image's own size.
  if (gridCols != 0 && gridRows != 0) {
    width *= gridCols;
    height *= gridRows;
  }
  printf(" * Resolution     : %" PRIu64 "x%" PRIu64 "\n", width, height);
  printf(" * Bit Depth      : %u\n", image->depth);
  printf(" * Format         : %s\n", avifPixelFormatToString(image->yuvFormat));
  // The position is printed for 4:2:0 only; the other formats skip the line.
  if (image->yuvFormat == AVIF_PIXEL_FORMAT_YUV420) {
    printf(" * Chroma Sam. Pos: %u\n", static_cast<unsigned>(image->yuvChromaSamplePosition));
  }
  printf(" * Alpha          : %s\n",
         !alphaPresent ? "Absent" : (image->alphaPremultiplied ? "Premultiplied" : "Not premultiplied"));
  printf(" * Range          : %s\n", RangeName(image->yuvRange));
  printf(" * Color Primaries: %u\n", static_cast<unsigned>(image->colorPrimaries));
  printf(" * Transfer Char. : %u\n", static_cast<unsigned>(image->transferCharacteristics));
  printf(" * Matrix Coeffs. : %u\n", static_cast<unsigned>(image->matrixCoefficients));
  PrintPayload(" * ICC Profile    : ", image->icc);
  PrintPayload(" * XMP Metadata   : ", image->xmp);
  PrintPayload(" * Exif Metadata  : ", image->exif);
  PrintTransforms(image);
  printf(" * Progressive    : %s\n", avifProgressiveStateToString(progressiveState));
  if (image->clli.maxCLL != 0 || image->clli.maxPALL != 0) {
    printf(" * CLLI           : %hu, %hu\n", image->clli.maxCLL, image->clli.maxPALL);
  }
  PrintGainMap(image);
}

}  // namespace

void avifImageDump(const avifImage* image, uint32_t gridCols, uint32_t gridRows,
                   avifProgressiveState progressiveState) {
  // Looks at the pixel plane itself, so alpha counts only once the image holds a plane with a
  // non-zero row size.
  const bool alphaPresent = image->alphaPlane != nullptr && image->alphaRowBytes > 0;
  DumpImage(image, gridCols, gridRows, alphaPresent, progressiveState);
}

// Reads decoder->image without a check, so the decoder must already hold an image. The zero grid
// counts keep that image's size unmultiplied, and alpha comes from the decoder's flag, not from
// planes.
void avifContainerDump(const avifDecoder* decoder) {
  DumpImage(decoder->image, 0, 0, decoder->alphaPresent, decoder->progressiveState);
  if (decoder->imageSequenceTrackPresent) {
    // Infinite and unknown are special constants in the same field as real counts, so both are
    // tested before the number is printed.
    if (decoder->repetitionCount == AVIF_REPETITION_COUNT_INFINITE) {
      printf(" * Repeat Count   : Infinite\n");
    } else if (decoder->repetitionCount == AVIF_REPETITION_COUNT_UNKNOWN) {
      printf(" * Repeat Count   : Unknown\n");
    } else {
      printf(" * Repeat Count   : %d\n", decoder->repetitionCount);
    }
  }
}

void avifPrintVersions() {
  // avifCodecVersions expects a buffer of 256 characters.
  char codecVersions[256] = {0};
  avifCodecVersions(codecVersions);
  printf("Version: %s (%s)\n", avifVersion(), codecVersions);
  const unsigned int libyuvVersion = avifLibYUVVersion();
  // The library reports version 0 when it was built without libyuv.
  if (libyuvVersion != 0) {
    printf("libyuv : available (%u)\n", libyuvVersion);
  } else {
    printf("libyuv : unavailable\n");
  }
  printf("\n");
}

void avifDumpDiagnostics(const avifDiagnostics* diagnostics) {
  // A null pointer or an empty message prints nothing, not even the heading, so a caller need not
  // check first.
  if (diagnostics == nullptr || diagnostics->error[0] == '\0') return;
  printf("Diagnostics:\n");
  printf(" * %s\n", diagnostics->error);
}
