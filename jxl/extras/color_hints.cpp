/*
 * Completes an image's colour and metadata from key/value hints. The hints are walked once, in
 * order, and written straight into the image, so a later hint replaces an earlier one of the same
 * key and a failure keeps what was applied before it. The sRGB default is written only after a
 * walk that set no colour.
 */
#include "jxl/extras/color_hints.h"

#include "jxl/extras/color_description.h"

namespace jxl {
namespace extras {
namespace {

std::vector<uint8_t> Bytes(const std::string& value) {
  return std::vector<uint8_t>(value.begin(), value.end());
}

// "exif", "xmp" and "jumbf" replace the blob of that name; true when the key was one of them.
bool ApplyMetadataHint(const ColorHints::KeyValue& hint, PackedMetadata* metadata) {
  if (hint.key == "exif") {
    metadata->exif = Bytes(hint.value);
  } else if (hint.key == "xmp") {
    metadata->xmp = Bytes(hint.value);
  } else if (hint.key == "jumbf") {
    metadata->jumbf = Bytes(hint.value);
  } else {
    return false;
  }
  return true;
}

}  // namespace

Status ApplyColorHints(const ColorHints& color_hints, bool color_already_set, bool is_gray,
                       PackedPixelFile* ppf) {
  if (color_already_set) {
    // The result is dropped because colour keys and unknown keys are both skipped here.
    for (const ColorHints::KeyValue& hint : color_hints) ApplyMetadataHint(hint, &ppf->metadata);
    return OkStatus();
  }
  bool color_set = false;
  for (const ColorHints::KeyValue& hint : color_hints) {
    if (hint.key == "color_space") {
      JXL_RETURN_IF_ERROR(ParseDescription(hint.value, &ppf->color_encoding));
      const bool hint_is_gray = ppf->color_encoding.color_space == JXL_COLOR_SPACE_GRAY;
      // By now the encoding has already been overwritten, so callers should not use it after a
      // failure.
      if (hint_is_gray != is_gray) return JXL_FAILURE("grey/colour mismatch");
      color_set = true;
    } else if (hint.key == "icc") {
      ppf->icc = Bytes(hint.value);
      ppf->primary_color_representation = ColorRepresentation::kIccIsPrimary;
      color_set = true;
    } else {
      ApplyMetadataHint(hint, &ppf->metadata);
    }
  }
  if (!color_set) {
    // The rendering intent is not touched, so the caller's value survives the default.
    JxlColorEncoding& c = ppf->color_encoding;
    c.color_space = is_gray ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
    c.white_point = JXL_WHITE_POINT_D65;
    c.primaries = JXL_PRIMARIES_SRGB;
    c.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
  }
  return OkStatus();
}

}  // namespace extras
}  // namespace jxl
