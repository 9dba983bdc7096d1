// A tri-state option: not given (leave the library's choice), off or on.
#pragma once

namespace jxl {

enum class Override : int {
  kOn = 1,
  kOff = 0,
  kDefault = -1,
};

inline bool ApplyOverride(Override o, bool default_value) {
  return o == Override::kDefault ? default_value : o == Override::kOn;
}

}  // namespace jxl
