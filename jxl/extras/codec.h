// The image formats the JPEG XL converters know: mapping file names and leading bytes to them,
// the list of built-in readers, and decoding any input buffer through the matching reader.
// SelectFormat, the choice of decoding pixel format, is declared in jxl/extras/select_format.h.
#pragma once

#include <jxl/memory_manager.h>

#include <cstdint>
#include <string>

#include "jxl/base/size_constraints.h"
#include "jxl/base/span.h"
#include "jxl/base/status.h"
#include "jxl/extras/color_hints.h"
#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

enum class Codec : uint32_t {
  kUnknown = 0,
  kPNG = 1,  // also APNG
  kPNM = 2,  // PBM, PGM, PPM, PFM, PAM
  kPGX = 3,
  kJPG = 4,
  kGIF = 5,
  kEXR = 6,
  kJXL = 7,
};

// The format named by the file's extension (letter case ignored). A non-empty *extension forces
// the extension; an empty one receives the extension found, in the path's own letter case.
// ".pfm" sets *bits_per_sample to 32. ".jxl" and ".apng" are unknown.
Codec CodecFromPath(const std::string& path, size_t* bits_per_sample = nullptr,
                    std::string* extension = nullptr);

// The format recognised from the leading bytes.
Codec DetectCodec(Span<const uint8_t> bytes);

// Whether a reader for the format is built in.
bool CanDecode(Codec codec);

// "JXL, PPM, PNM, PFM, PAM, PGX" followed by the optional readers built in.
std::string ListOfDecodeCodecs();

// Decodes any supported input into *ppf (reset first). JPEG XL input is decoded to float samples
// with the given memory manager and coalescing; the detected format goes to *orig_codec on success.
Status DecodeBytes(Span<const uint8_t> bytes, const ColorHints& color_hints, PackedPixelFile* ppf,
                   const SizeConstraints* constraints = nullptr, Codec* orig_codec = nullptr,
                   JxlMemoryManager* memory_manager = nullptr, bool coalescing = true);

}  // namespace extras
}  // namespace jxl
