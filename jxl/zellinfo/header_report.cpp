/*
 * Reports what the decoder knows before any frame: basic info first, then the colour profile.
 * PrintBasicInfoEvent fetches the info into the caller's struct and hands it to a chain of
 * printers, some of which stay quiet about default values unless verbose output is asked for.
 * PrintColorEncodingEvent prefers the structured encoding and falls back to a few fields of the
 * ICC header. Failing to get the basic info is the one error passed back to the caller; the others
 * are written to standard error and cut short the part concerned.
 */
#include "jxl/zellinfo/header_report.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include <jxl/color_encoding.h>

#include "jxl/zellinfo/color_encoding_report.h"
#include "jxl/zellinfo/names.h"

namespace zellinfo {
namespace {

bool GetExtraChannelInfo(const JxlDecoder* decoder, uint32_t index, JxlExtraChannelInfo* extra) {
  if (JxlDecoderGetExtraChannelInfo(decoder, index, extra) != JXL_DEC_SUCCESS) {
    fprintf(stderr, "JxlDecoderGetExtraChannelInfo failed\n");
    return false;
  }
  return true;
}

// CMYK images carry three colour channels plus black as an extra channel, so finding a black
// channel is what tells CMY from RGB. The summary line then appends the black channel like any
// other extra. If a lookup fails, the scan stops and the answer falls back to RGB.
const char* ColorWord(const JxlDecoder* decoder, const JxlBasicInfo& info) {
  if (info.num_color_channels == 1) return "Grayscale";
  for (uint32_t i = 0; i < info.num_extra_channels; ++i) {
    JxlExtraChannelInfo extra;
    if (!GetExtraChannelInfo(decoder, i, &extra)) break;
    if (extra.type == JXL_CHANNEL_BLACK) return "CMY";
  }
  return "RGB";
}

void PrintSummaryLine(const JxlDecoder* decoder, const JxlBasicInfo& info) {
  // The header does not record whether the encoding was lossless. Keeping the original profile is
  // needed for lossless coding but is also possible with lossy coding, hence the "(possibly)".
  printf("JPEG XL %s, %ux%u, %s", info.have_animation ? "animation" : "image", info.xsize,
         info.ysize, info.uses_original_profile ? "(possibly) lossless" : "lossy");
  printf(", %d-bit ", static_cast<int>(info.bits_per_sample));
  // A non-zero exponent width marks floating-point samples: 16 bits with 5 exponent bits prints
  // "16-bit float (5 exponent bits)". Integer samples have zero here and skip this part.
  if (info.exponent_bits_per_sample != 0) {
    printf("float (%d exponent bits) ", static_cast<int>(info.exponent_bits_per_sample));
  }
  printf("%s", ColorWord(decoder, info));
  for (uint32_t i = 0; i < info.num_extra_channels; ++i) {
    JxlExtraChannelInfo extra;
    if (!GetExtraChannelInfo(decoder, i, &extra)) break;
    printf("+%s", ExtraChannelTypeName(extra.type));
  }
  printf("\n");
}

void PrintExtraChannelListing(const JxlDecoder* decoder, const JxlBasicInfo& info) {
  printf("Number of color channels: %d\n", static_cast<int>(info.num_color_channels));
  printf("Number of extra channels: %d\n", static_cast<int>(info.num_extra_channels));
  for (uint32_t i = 0; i < info.num_extra_channels; ++i) {
    JxlExtraChannelInfo extra;
    // A failure ends the listing but not the report, since PrintBasicInfoEvent carries on with the
    // intensity lines.
    if (!GetExtraChannelInfo(decoder, i, &extra)) return;
    printf("Extra channel %u:\n", i);
    printf("  type: %s\n", ExtraChannelTypeName(extra.type));
    printf("  bits per sample: %u\n", extra.bits_per_sample);
    if (extra.exponent_bits_per_sample != 0) {
      printf("  float, with exponent_bits_per_sample: %u\n", extra.exponent_bits_per_sample);
    }
    // The shift is a power of two: a dim_shift of 3 means the channel is stored at one eighth of
    // the size in each direction and prints as 8x.
    if (extra.dim_shift != 0) printf("  upsampled %ux\n", 1u << extra.dim_shift);
    if (extra.name_length != 0) {
      // Sized in size_t: the length comes from the file.
      std::vector<char> name(static_cast<size_t>(extra.name_length) + 1, '\0');
      // The reported length leaves out the terminator, so the buffer has one byte more; the size
      // passed must include it.
      if (JxlDecoderGetExtraChannelName(decoder, i, name.data(), name.size()) != JXL_DEC_SUCCESS) {
        fprintf(stderr, "JxlDecoderGetExtraChannelName failed\n");
        return;
      }
      printf("  name: %s\n", name.data());
    }
    if (extra.type == JXL_CHANNEL_ALPHA) {
      printf("  alpha premultiplied: %d (%s)\n", static_cast<int>(extra.alpha_premultiplied),
             extra.alpha_premultiplied ? "Premultiplied" : "Non-premultiplied");
    }
    if (extra.type == JXL_CHANNEL_SPOT_COLOR) {
      printf("  spot color: (%f, %f, %f) with opacity %f\n", extra.spot_color[0],
             extra.spot_color[1], extra.spot_color[2], extra.spot_color[3]);
    }
    if (extra.type == JXL_CHANNEL_CFA) printf("  cfa_channel: %u\n", extra.cfa_channel);
  }
}

void PrintIntensity(const JxlBasicInfo& info) {
  // 255 nits, a zero minimum and an absolute scale are the format's defaults, and an image with
  // all three prints nothing here.
  if (info.intensity_target == 255.f && info.min_nits == 0.f && !info.relative_to_max_display) {
    return;
  }
  printf("Intensity target: %f nits\n", info.intensity_target);
  printf("Min nits: %f\n", info.min_nits);
  printf("Relative to max display: %d\n", static_cast<int>(info.relative_to_max_display));
  printf("Linear below: %f\n", info.linear_below);
}

void PrintPreviewAnimationAndSize(const JxlBasicInfo& info, int verbose) {
  if (verbose) {
    printf("Have preview: %d\n", static_cast<int>(info.have_preview));
    if (info.have_preview) printf("Preview image: %ux%u\n", info.preview.xsize, info.preview.ysize);
    printf("Have animation: %d\n", static_cast<int>(info.have_animation));
    if (info.have_animation) {
      printf("Ticks per second (numerator / denominator): %u / %u\n",
             info.animation.tps_numerator, info.animation.tps_denominator);
      printf("Num loops: %u\n", info.animation.num_loops);
      printf("Have timecodes: %d\n", static_cast<int>(info.animation.have_timecodes));
    }
    printf("Intrinsic dimensions: %ux%u\n", info.intrinsic_xsize, info.intrinsic_ysize);
    return;
  }
  if (info.have_preview) printf("Preview image: %ux%u\n", info.preview.xsize, info.preview.ysize);
  // Without verbose output, the intrinsic size is worth a line only when it differs from the coded
  // size in at least one direction.
  if (info.intrinsic_xsize != info.xsize || info.intrinsic_ysize != info.ysize) {
    printf("Intrinsic dimensions: %ux%u\n", info.intrinsic_xsize, info.intrinsic_ysize);
  }
}

void PrintOrientation(const JxlBasicInfo& info, int verbose) {
  const char* name = OrientationName(info.orientation);
  // A null name is how OrientationName signals a value outside the known set, so it must be tested
  // before printf uses it.
  if (name == nullptr) {
    fprintf(stderr, "Invalid orientation\n");
    return;
  }
  if (info.orientation != JXL_ORIENT_IDENTITY || verbose) {
    printf("Orientation: %d (%s)\n", static_cast<int>(info.orientation), name);
  }
}

}  // namespace

// Fills `info` for the caller as well as printing it; the frame report depends on those values
// later. On failure nothing has been printed to standard output.
bool PrintBasicInfoEvent(JxlDecoder* decoder, int verbose, JxlBasicInfo* info) {
  if (JxlDecoderGetBasicInfo(decoder, info) != JXL_DEC_SUCCESS) {
    fprintf(stderr, "JxlDecoderGetBasicInfo failed\n");
    return false;
  }
  PrintSummaryLine(decoder, *info);
  if (verbose) PrintExtraChannelListing(decoder, *info);
  PrintIntensity(*info);
  PrintPreviewAnimationAndSize(*info, verbose);
  PrintOrientation(*info, verbose);
  return true;
}

void PrintColorEncodingEvent(JxlDecoder* decoder) {
  JxlColorEncoding encoding;
  // This call succeeds only when the profile can be expressed as enum values and numbers. For
  // images described by an arbitrary ICC profile it fails, which is expected and therefore not
  // reported as an error.
  if (JxlDecoderGetColorAsEncodedProfile(decoder, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &encoding) ==
      JXL_DEC_SUCCESS) {
    PrintColorEncoding("", encoding);
    return;
  }

  size_t icc_size = 0;
  if (JxlDecoderGetICCProfileSize(decoder, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &icc_size) !=
      JXL_DEC_SUCCESS) {
    fprintf(stderr, "JxlDecoderGetICCProfileSize failed\n");
    return;
  }
  printf("%llu-byte ICC profile, ", static_cast<unsigned long long>(icc_size));
  // Smaller than the fixed ICC header: the fields below would not be there.
  constexpr size_t kIccHeaderSize = 132;
  // Checked before the allocation and the fixed-offset reads below, the furthest of which is byte
  // 67.
  if (icc_size < kIccHeaderSize) {
    fprintf(stderr, "ICC profile too small\n");
    return;
  }
  std::vector<uint8_t> icc(icc_size, 0);
  if (JxlDecoderGetColorAsICCProfile(decoder, JXL_COLOR_PROFILE_TARGET_ORIGINAL, icc.data(),
                                     icc.size()) != JXL_DEC_SUCCESS) {
    fprintf(stderr, "JxlDecoderGetColorAsICCProfile failed\n");
    return;
  }
  // Header signatures are four raw bytes without a terminator, so the precision in "%.4s" is what
  // stops printf from reading on. This one takes bytes 4 to 7, the next bytes 16 to 19.
  printf("CMM type: \"%.4s\", ", reinterpret_cast<const char*>(icc.data() + 4));
  printf("Color space: \"%.4s\", ", reinterpret_cast<const char*>(icc.data() + 16));
  // The low byte of the big-endian rendering-intent field.
  printf("Rendering intent: %d\n", static_cast<int>(icc[67]));
}

}  // namespace zellinfo
