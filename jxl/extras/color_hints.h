// Key/value pairs that complete what an input file does not say about its colour, or add
// metadata blobs. Keys understood: "color_space", "icc", "exif", "xmp", "jumbf"; others are ignored.
#pragma once

#include <string>
#include <vector>

#include "jxl/base/status.h"
#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

class ColorHints {
 public:
  struct KeyValue {
    std::string key;
    std::string value;
  };

  // Appends in order; duplicates stay and are applied in order.
  void Add(const std::string& key, const std::string& value) { kv_.push_back({key, value}); }

  bool empty() const { return kv_.empty(); }
  size_t size() const { return kv_.size(); }
  std::vector<KeyValue>::const_iterator begin() const { return kv_.begin(); }
  std::vector<KeyValue>::const_iterator end() const { return kv_.end(); }

 private:
  std::vector<KeyValue> kv_;
};

// Applies the hints to a freshly read file. With color_already_set only the metadata keys apply.
// Otherwise a "color_space" or "icc" hint sets the colour, and without one the colour becomes
// sRGB (grey when is_gray). Fails on a malformed "color_space" or a grey/colour mismatch.
Status ApplyColorHints(const ColorHints& color_hints, bool color_already_set, bool is_gray,
                       PackedPixelFile* ppf);

}  // namespace extras
}  // namespace jxl
