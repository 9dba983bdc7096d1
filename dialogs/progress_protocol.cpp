/*
 * Turns one line of progress input into an update for the dialog to carry out, while the caller's
 * ProgressState keeps what must last between lines, above all that finishing is reported once.
 */
#include "dialogs/progress_protocol.h"

#include <algorithm>
#include <climits>

#include "dialogs/text.h"

namespace lumra::dialogs {
namespace {

void finish(ProgressState& state, ProgressUpdate& update) {
  // A 100 followed by the end of input sets this flag for the 100 alone.
  update.finish = !state.finished;
  state.finished = true;
}

}  // namespace

int initialPercent(int percentage) { return std::clamp(percentage, 0, 100); }

ProgressUpdate progressLine(ProgressState& state, const std::string* line) {
  ProgressUpdate update;
  if (line == nullptr) {
    finish(state, update);
    return update;
  }
  std::string text = *line;
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty()) return update;

  if (text[0] != '#') {
    if (text.find_first_not_of("0123456789") != std::string::npos || state.pulsate) return update;
    int value = 0;
    for (const char c : text) {
      const int digit = c - '0';
      // Tests before multiplying, so a long number stays at INT_MAX instead of overflowing: at the
      // last digit of 2147483648, 214748364 is above (INT_MAX - 8) / 10, which is 214748363.
      value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    }
    update.percent = std::min(value, 100);
    if (value >= 100) finish(state, update);
    return update;
  }

  if (!state.hasLabel) return update;
  const auto start = text.find_first_not_of(' ', 1);
  update.label = unescape(start == std::string::npos ? std::string() : text.substr(start));
  return update;
}

}  // namespace lumra::dialogs
