/*
 * Picks a writer by file extension and holds the checks that writers share. FromExtension searches
 * a fixed table of factories, and ListOfEncodeCodecs probes some of the same factories to name
 * what is available. The Verify functions compare the basic info, pixel format, bit depth and
 * buffer layout with what a writer can take; VerifyPackedImage joins the last three for colour
 * images.
 */
#include "jxl/extras/enc/encode.h"

#include <array>
#include <locale>
#include <string_view>

#include "jxl/extras/enc/apng.h"
#include "jxl/extras/enc/exr.h"
#include "jxl/extras/enc/jpg.h"
#include "jxl/extras/enc/metadata.h"
#include "jxl/extras/enc/npy.h"
#include "jxl/extras/enc/pgx.h"
#include "jxl/extras/enc/pnm.h"

namespace jxl::extras {
namespace {

// Gives each metadata kind a plain function, so that it fits the table's factory pointer.
template <MetadataKind kind>
std::unique_ptr<Encoder> GetMetadataEncoder() {
  return std::make_unique<MetadataEncoder<kind>>();
}

struct WriterEntry {
  std::string_view extension;  // lower case, dot included
  std::unique_ptr<Encoder> (*factory)();
};

// Looked up by the whole lower-cased extension; the first matching entry wins.
constexpr std::array kWriters = {
    WriterEntry{".png", GetAPNGEncoder},
    WriterEntry{".apng", GetAPNGEncoder},
    WriterEntry{".jpg", GetJPEGEncoder},
    WriterEntry{".jpeg", GetJPEGEncoder},
    WriterEntry{".pgx", GetPGXEncoder},
    WriterEntry{".ppm", GetPPMEncoder},
    WriterEntry{".pnm", GetPNMEncoder},
    WriterEntry{".pgm", GetPGMEncoder},
    WriterEntry{".pfm", GetPFMEncoder},
    WriterEntry{".pam", GetPAMEncoder},
    WriterEntry{".npy", GetNumPyEncoder},
    WriterEntry{".exr", GetEXREncoder},
    WriterEntry{".exif", GetMetadataEncoder<MetadataKind::kExif>},
    WriterEntry{".xmp", GetMetadataEncoder<MetadataKind::kXmp>},
    WriterEntry{".xml", GetMetadataEncoder<MetadataKind::kXmp>},
    WriterEntry{".jumb", GetMetadataEncoder<MetadataKind::kJumbf>},
    WriterEntry{".jumbf", GetMetadataEncoder<MetadataKind::kJumbf>},
};

// Builds an encoder just to see whether the factory returns one, then destroys it at once.
bool Exists(std::unique_ptr<Encoder> (*factory)()) { return factory() != nullptr; }

}  // namespace

// The argument is a copy, lower-cased in place, so \".PNG\" finds \".png\" while \"png\" without
// its dot finds nothing. Null means an unknown extension or a factory that returned null, so
// callers must test for it.
std::unique_ptr<Encoder> Encoder::FromExtension(std::string extension) {
  // The classic locale keeps the lookup independent of the user's language settings.
  const std::locale& classic = std::locale::classic();
  for (char& c : extension) c = std::tolower(c, classic);
  for (const WriterEntry& entry : kWriters) {
    if (entry.extension == extension) return entry.factory();
  }
  return nullptr;
}

std::string ListOfEncodeCodecs() {
  // These names are listed without a probe; the ones below appear only when their factory yields
  // an encoder.
  std::string list = "PPM, PNM, PFM, PAM, PGX";
  if (Exists(GetAPNGEncoder)) list += ", PNG, APNG";
  if (Exists(GetJPEGEncoder)) list += ", JPEG";
  if (Exists(GetEXREncoder)) list += ", EXR";
  return list;
}

Status Encoder::VerifyBasicInfo(const JxlBasicInfo& info) {
  if (info.xsize == 0 || info.ysize == 0) return JXL_FAILURE("empty image");
  if (info.num_color_channels != 1 && info.num_color_channels != 3) {
    return JXL_FAILURE("colour channels");
  }
  // Colour and alpha are interleaved in one buffer with one sample type, and the PNG writer
  // stretches both by the same bit depth.
  if (info.alpha_bits != 0 && info.alpha_bits != info.bits_per_sample) {
    return JXL_FAILURE("alpha depth differs from colour depth");
  }
  if (info.orientation != JXL_ORIENT_IDENTITY) return JXL_FAILURE("orientation");
  return OkStatus();
}

Status Encoder::VerifyFormat(const JxlPixelFormat& format) const {
  // The accepted list comes from the concrete writer. Row alignment is not compared, as it does
  // not change how a sample is read.
  for (const JxlPixelFormat& accepted : AcceptedFormats()) {
    if (accepted.num_channels != format.num_channels) continue;
    if (accepted.data_type != format.data_type) continue;
    // One byte per sample has no byte order.
    if (accepted.data_type == JXL_TYPE_UINT8 || accepted.endianness == format.endianness) {
      return OkStatus();
    }
  }
  return JXL_FAILURE("format not accepted");
}

Status Encoder::VerifyBitDepth(JxlDataType data_type, uint32_t bits_per_sample,
                               uint32_t exponent_bits_per_sample) {
  // The depth must suit the storage type: 10 bits pass in 16-bit samples, but 8 bits there are
  // refused. The lower bounds also keep the range 2^bits - 1 above zero for writers that divide by
  // it.
  switch (data_type) {
    case JXL_TYPE_UINT8:
      return bits_per_sample >= 1 && bits_per_sample <= 8 && exponent_bits_per_sample == 0;
    case JXL_TYPE_UINT16:
      return bits_per_sample >= 9 && bits_per_sample <= 16 && exponent_bits_per_sample == 0;
    case JXL_TYPE_FLOAT16:
      return bits_per_sample <= 16 && exponent_bits_per_sample <= 5;
    default:
      return OkStatus();
  }
}

Status Encoder::VerifyImageSize(const PackedImage& image, const JxlBasicInfo& info) {
  if (image.pixels() == nullptr) return JXL_FAILURE("no pixels");
  // Rows must follow each other without padding and fill the buffer exactly, so a writer may treat
  // the pixels as one contiguous block.
  if (image.stride != image.xsize * image.pixel_stride) return JXL_FAILURE("rows not packed");
  if (image.pixels_size != image.ysize * image.stride) return JXL_FAILURE("buffer size");
  const uint32_t channels = info.num_color_channels + (info.alpha_bits != 0 ? 1 : 0);
  if (image.format.num_channels != channels) return JXL_FAILURE("channel count");
  return OkStatus();
}

Status Encoder::VerifyPackedImage(const PackedImage& image, const JxlBasicInfo& info) const {
  JXL_RETURN_IF_ERROR(VerifyImageSize(image, info));
  JXL_RETURN_IF_ERROR(VerifyFormat(image.format));
  // The depth comes from the basic info and thus describes colour; extra channels have depths of
  // their own and need separate calls.
  return VerifyBitDepth(image.format.data_type, info.bits_per_sample,
                        info.exponent_bits_per_sample);
}

}  // namespace jxl::extras
