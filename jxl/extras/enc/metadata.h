// Writers of one metadata blob of the input, as it is stored (.exif, .xmp/.xml, .jumb/.jumbf).
#pragma once

#include <vector>

#include "jxl/extras/enc/encode.h"

namespace jxl::extras {

enum class MetadataKind : int {
  kExif = 0,
  kXmp = 1,
  kJumbf = 2,
};

template <MetadataKind kind>
class MetadataEncoder : public Encoder {
 public:
  std::vector<JxlPixelFormat> AcceptedFormats() const override { return {}; }
  Status Encode(const PackedPixelFile& ppf, EncodedImage* encoded_image,
                ThreadPool* pool) const override;
};

extern template class MetadataEncoder<MetadataKind::kExif>;
extern template class MetadataEncoder<MetadataKind::kXmp>;
extern template class MetadataEncoder<MetadataKind::kJumbf>;

}  // namespace jxl::extras
