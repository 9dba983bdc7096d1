/*
 * Maps file names and leading bytes to a Codec and sends an input buffer to the reader for it.
 * DecodeBytes resets the output, fills in default header fields, asks DetectCodec for the format
 * and calls that format's reader; file names play no part there. Only the JPEG XL branch uses the
 * memory manager and coalescing, and it applies the colour hints after decoding, while the other
 * readers are handed the hints directly.
 */
#include "jxl/extras/codec.h"

#include <cstring>

#include "jxl/extras/dec/apng.h"
#include "jxl/extras/dec/exr.h"
#include "jxl/extras/dec/gif.h"
#include "jxl/extras/dec/jpg.h"
#include "jxl/extras/dec/jxl.h"
#include "jxl/extras/dec/pgx.h"
#include "jxl/extras/dec/pnm.h"

namespace jxl {
namespace extras {
namespace {

// Classic "C" locale lower-casing, independent of the process locale.
std::string AsciiLower(std::string text) {
  for (char& c : text) {
    // Bytes above 0x7F fall outside the range whether char is signed or not, so UTF-8 text passes
    // through unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool StartsWith(Span<const uint8_t> bytes, const char* prefix, size_t length) {
  // The size test comes first so that memcmp stays inside the buffer. The length is explicit
  // because the container signature begins with zero bytes, where strlen would stop.
  return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

bool IsBareCodestream(Span<const uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0x0A;
}

// Reads two bytes unchecked; DetectCodec returns for shorter input before calling it.
bool IsPnm(Span<const uint8_t> bytes) {
  if (bytes[0] != 'P') return false;
  const uint8_t kind = bytes[1];
  return (kind >= '1' && kind <= '7') || kind == 'F' || kind == 'f';
}

}  // namespace

Codec CodecFromPath(const std::string& path, size_t* bits_per_sample, std::string* extension) {
  // Dropping the directory first keeps the dot in "dir.d/image" from counting as an extension.
  const size_t separator = path.find_last_of("/\\");
  const std::string base = separator == std::string::npos ? path : path.substr(separator + 1);
  const size_t dot = base.rfind('.');
  std::string found;
  // The dot stays part of the extension. A trailing dot, as in "name.", yields none, while ".png"
  // is all extension.
  if (dot != std::string::npos && dot + 1 < base.size()) found = base.substr(dot);
  if (extension != nullptr) {
    if (extension->empty()) {
      *extension = found;
    } else {
      // A forced extension needs its leading dot, since the comparisons below include it: "png"
      // would give kUnknown.
      found = *extension;  // the caller forces the format
    }
  }
  const std::string ext = AsciiLower(found);
  if (ext == ".png") return Codec::kPNG;
  if (ext == ".pam" || ext == ".pgm" || ext == ".pnm" || ext == ".ppm") return Codec::kPNM;
  if (ext == ".pfm") {
    if (bits_per_sample != nullptr) *bits_per_sample = 32;
    return Codec::kPNM;
  }
  if (ext == ".pgx") return Codec::kPGX;
  if (ext == ".jpg" || ext == ".jpeg") return Codec::kJPG;
  if (ext == ".gif") return Codec::kGIF;
  if (ext == ".exr") return Codec::kEXR;
  return Codec::kUnknown;
}

Codec DetectCodec(Span<const uint8_t> bytes) {
  const size_t n = bytes.size();
  if (n < 2) return Codec::kUnknown;
  // Two or three bytes can only match a bare codestream or PNM. Returning here also makes the
  // bytes[3] read below valid.
  if (n <= 3) {
    if (IsBareCodestream(bytes)) return Codec::kJXL;
    return IsPnm(bytes) ? Codec::kPNM : Codec::kUnknown;
  }
  if (StartsWith(bytes, "\x76\x2F\x31\x01", 4)) return Codec::kEXR;
  if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) return Codec::kGIF;
  // The fourth byte must be one of five markers. FF D8 FF C0 falls through and ends as kUnknown.
  if (bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    const uint8_t marker = bytes[3];
    if (marker == 0xDB || marker == 0xE0 || marker == 0xE1 || marker == 0xE2 || marker == 0xEE) {
      return Codec::kJPG;
    }
  }
  // The nine-byte container signature cannot fit here. Up to six bytes only PNM is left; seven or
  // eight go on to the PGX and PNG tests, which need seven and eight.
  if (n <= 8) {
    if (IsBareCodestream(bytes)) return Codec::kJXL;
    if (n <= 6) return IsPnm(bytes) ? Codec::kPNM : Codec::kUnknown;
  } else if (StartsWith(bytes, "\x00\x00\x00\x0C\x4A\x58\x4C\x20\x0D", 9) ||
             IsBareCodestream(bytes)) {
    return Codec::kJXL;
  }
  if (StartsWith(bytes, "PG LM +", 7) || StartsWith(bytes, "PG LM -", 7) ||
      StartsWith(bytes, "PG ML +", 7) || StartsWith(bytes, "PG ML -", 7)) {
    return Codec::kPGX;
  }
  if (StartsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) return Codec::kPNG;
  return IsPnm(bytes) ? Codec::kPNM : Codec::kUnknown;
}

bool CanDecode(Codec codec) {
  switch (codec) {
    case Codec::kPNM:
    case Codec::kPGX:
    case Codec::kJXL:
      return true;
    case Codec::kPNG:
      return CanDecodeAPNG();
    case Codec::kJPG:
      return CanDecodeJPG();
    case Codec::kGIF:
      return CanDecodeGIF();
    case Codec::kEXR:
      return CanDecodeEXR();
    default:
      return false;
  }
}

std::string ListOfDecodeCodecs() {
  std::string list = "JXL, PPM, PNM, PFM, PAM, PGX";
  if (CanDecodeAPNG()) list += ", PNG, APNG";
  if (CanDecodeGIF()) list += ", GIF";
  if (CanDecodeJPG()) list += ", JPEG";
  if (CanDecodeEXR()) list += ", EXR";
  return list;
}

namespace {

// JPEG XL input is decoded to float samples in the codestream's own depth, for the encoder.
JXLDecompressParams ParamsForReencoding(JxlMemoryManager* memory_manager, bool coalescing) {
  JXLDecompressParams params;
  // One float format for each channel count, so gray, gray with alpha, RGB and RGBA all find a
  // match.
  for (uint32_t channels = 1; channels <= 4; ++channels) {
    params.accepted_formats.push_back({channels, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN, 0});
  }
  params.render_spotcolors = true;
  // The pixels come out already turned: a 5x4 image with orientation 6 arrives as 4x5 with
  // identity orientation.
  params.keep_orientation = false;
  params.coalescing = coalescing;
  params.memory_manager = memory_manager;
  params.allow_partial_input = false;
  params.max_downsampling = 1;
  params.use_image_callback = true;
  params.unpremultiply_alpha = false;
  params.output_bitdepth = {JXL_BIT_DEPTH_FROM_CODESTREAM, 0, 0};
  return params;
}

}  // namespace

Status DecodeBytes(Span<const uint8_t> bytes, const ColorHints& color_hints, PackedPixelFile* ppf,
                   const SizeConstraints* constraints, Codec* orig_codec,
                   JxlMemoryManager* memory_manager, bool coalescing) {
  // Nine bytes is the longest signature DetectCodec compares. The check precedes the reset, so
  // input that is too short leaves the caller's *ppf untouched; later failures do not.
  if (bytes.size() <= 8) return JXL_FAILURE("too short to identify");
  *ppf = PackedPixelFile();
  ppf->info.uses_original_profile = JXL_TRUE;
  ppf->info.orientation = JXL_ORIENT_IDENTITY;

  const Codec codec = DetectCodec(bytes);
  switch (codec) {
    case Codec::kPNG:
      JXL_RETURN_IF_ERROR(DecodeImageAPNG(bytes, color_hints, ppf, constraints));
      break;
    case Codec::kPNM:
      JXL_RETURN_IF_ERROR(DecodeImagePNM(bytes, color_hints, ppf, constraints));
      break;
    case Codec::kPGX:
      JXL_RETURN_IF_ERROR(DecodeImagePGX(bytes, color_hints, ppf, constraints));
      break;
    case Codec::kJPG:
      JXL_RETURN_IF_ERROR(DecodeImageJPG(bytes, color_hints, ppf, constraints, nullptr));
      break;
    case Codec::kGIF:
      JXL_RETURN_IF_ERROR(DecodeImageGIF(bytes, color_hints, ppf, constraints));
      break;
    case Codec::kEXR:
      JXL_RETURN_IF_ERROR(DecodeImageEXR(bytes, color_hints, ppf, constraints));
      break;
    // The braces give params its own scope; without them the jump to default would cross its
    // initialisation and not compile.
    case Codec::kJXL: {
      const JXLDecompressParams params = ParamsForReencoding(memory_manager, coalescing);
      if (!DecodeImageJXL(bytes.data(), bytes.size(), params, /*decoded_bytes=*/nullptr, ppf,
                          /*jpeg_bytes=*/nullptr, constraints)) {
        return JXL_FAILURE("JPEG XL decoding failed");
      }
      // The decoded colour stands: a color_space hint does not replace it, but an exif hint still
      // reaches the metadata.
      JXL_RETURN_IF_ERROR(
          ApplyColorHints(color_hints, true, ppf->info.num_color_channels == 1, ppf));
      break;
    }
    default:
      return JXL_FAILURE("unknown format");
  }
  if (orig_codec != nullptr) *orig_codec = codec;
  return OkStatus();
}

}  // namespace extras
}  // namespace jxl
