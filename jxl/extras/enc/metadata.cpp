#include "jxl/extras/enc/metadata.h"

namespace jxl::extras {
namespace {

const std::vector<uint8_t>& Blob(const PackedMetadata& metadata, MetadataKind kind) {
  switch (kind) {
    case MetadataKind::kExif:
      return metadata.exif;
    case MetadataKind::kXmp:
      return metadata.xmp;
    case MetadataKind::kJumbf:
      break;
  }
  return metadata.jumbf;
}

}  // namespace

template <MetadataKind kind>
Status MetadataEncoder<kind>::Encode(const PackedPixelFile& ppf, EncodedImage* encoded_image,
                                     ThreadPool* /*pool*/) const {
  // No pixels are written, but a file our pixel writers would refuse is refused here too.
  JXL_RETURN_IF_ERROR(VerifyBasicInfo(ppf.info));
  encoded_image->icc.clear();
  encoded_image->bitstreams.resize(1);
  encoded_image->bitstreams[0] = Blob(ppf.metadata, kind);
  return OkStatus();
}

template class MetadataEncoder<MetadataKind::kExif>;
template class MetadataEncoder<MetadataKind::kXmp>;
template class MetadataEncoder<MetadataKind::kJumbf>;

}  // namespace jxl::extras
