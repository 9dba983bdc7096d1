// What one line of the progress dialog's standard input does, decided without the toolkit.
#pragma once

#include <optional>
#include <string>

#include <glibmm/ustring.h>

namespace lumra::dialogs {

struct ProgressState {
  bool pulsate = false;   // number lines never move a pulsing bar
  bool hasLabel = false;  // "#" lines need a label to change
  bool finished = false;  // finishing happens once
};

struct ProgressUpdate {
  std::optional<int> percent;          // 0..100: set the bar and its "N%" text
  std::optional<Glib::ustring> label;  // escapes decoded; markup is the caller's decision
  bool finish = false;                 // run the finishing step (only the first time)
};

// The bar's starting percentage: --percentage clamped, never finishing by itself.
int initialPercent(int percentage);

// One line without its newline; nullptr stands for the end of input.
ProgressUpdate progressLine(ProgressState& state, const std::string* line);

}  // namespace lumra::dialogs
