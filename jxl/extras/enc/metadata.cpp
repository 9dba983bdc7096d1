#include "jxl/extras/enc/metadata.h"

namespace jxl::extras {

template <MetadataKind kind>
Status MetadataEncoder<kind>::Encode(const PackedPixelFile&, EncodedImage*, ThreadPool*) const {
  return JXL_FAILURE("filled in next");
}

template class MetadataEncoder<MetadataKind::kExif>;
template class MetadataEncoder<MetadataKind::kXmp>;
template class MetadataEncoder<MetadataKind::kJumbf>;

}  // namespace jxl::extras
