/*
 * Combines per-input encoder settings: one check tells whether anything was given, an overlay puts
 * one record on top of another, and codec options are copied through a single helper that turns
 * running out of memory into a false return.
 */
#include "avif/ovoenc/settings.h"

#include <new>

bool ovoCodecSpecificOptionsAddKeyValue(ovoCodecSpecificOptions* options, const char* key,
                                        size_t keyLength, const char* value) {
  try {
    options->entries.push_back({std::string(key, keyLength), std::string(value)});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Only the set flags count, so an option given with its default value still makes the record
// non-empty.
bool avifInputFileSettingsIsEmpty(const avifInputFileSettings& s) {
  return !s.quality.set && !s.qualityAlpha.set && !s.minQuantizer.set && !s.maxQuantizer.set &&
         !s.minQuantizerAlpha.set && !s.maxQuantizerAlpha.set && !s.tileRowsLog2.set &&
         !s.tileColsLog2.set && !s.autoTiling.set && !s.scalingMode.set &&
         s.codecSpecificOptions.entries.empty();
}

namespace {

template <typename T>
void OverlayField(avifOptionalSetting<T>* base, const avifOptionalSetting<T>& overlay) {
  if (overlay.set) *base = overlay;
}

}  // namespace

// base and overlay must be different objects, since the loop appends to base's entries while
// walking overlay's. On false, base already holds the new fields and perhaps some of the options.
// A repeated key is kept twice, overlay's after base's.
bool avifInputFileSettingsMerge(avifInputFileSettings* base, const avifInputFileSettings& overlay) {
  OverlayField(&base->quality, overlay.quality);
  OverlayField(&base->qualityAlpha, overlay.qualityAlpha);
  OverlayField(&base->minQuantizer, overlay.minQuantizer);
  OverlayField(&base->maxQuantizer, overlay.maxQuantizer);
  OverlayField(&base->minQuantizerAlpha, overlay.minQuantizerAlpha);
  OverlayField(&base->maxQuantizerAlpha, overlay.maxQuantizerAlpha);
  OverlayField(&base->tileRowsLog2, overlay.tileRowsLog2);
  OverlayField(&base->tileColsLog2, overlay.tileColsLog2);
  OverlayField(&base->autoTiling, overlay.autoTiling);
  OverlayField(&base->scalingMode, overlay.scalingMode);
  for (const ovoCodecSpecificOption& option : overlay.codecSpecificOptions.entries) {
    if (!ovoCodecSpecificOptionsAddKeyValue(&base->codecSpecificOptions, option.key.data(),
                                            option.key.size(), option.value.c_str())) {
      return false;
    }
  }
  return true;
}
