// Exif, IPTC and XMP blobs as PNG "Raw profile type" text chunks (hexadecimal bodies).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jxl/base/status.h"
#include "jxl/extras/packed_image.h"

namespace jxl::extras {

class BlobsWriterPNG {
 public:
  // Appends the keyword and the text of one chunk for a blob of `type` ("exif", "iptc", "xmp").
  static Status EncodeBase16(const std::string& type, const std::vector<uint8_t>& bytes,
                             std::vector<std::string>* strings);
  // Keyword/text pairs for every non-empty blob of `metadata`, in the order Exif, IPTC, XMP. The
  // Exif copy has its orientation reset and gets the "Exif\0\0" prefix when it lacks one.
  static Status Encode(const PackedMetadata& metadata, std::vector<std::string>* strings);
};

}  // namespace jxl::extras
