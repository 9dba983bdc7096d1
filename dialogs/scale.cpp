// The scale: a whole number between the limits.
#include <climits>
#include <cmath>

#include <gtkmm/scale.h>

#include "dialogs/dialogs.h"
#include "dialogs/frame.h"

namespace lumra::dialogs {
namespace {

// Truncation toward zero; limits far outside int (or not a number) must not make it undefined.
int truncated(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

int runScale(const Args& args) {
  Gtk::Dialog dialog;
  applyFrame(dialog, args, "Select a value");
  if (args.width <= 0) dialog.set_default_size(350, -1);
  dialog.set_resizable(false);
  prepareContent(dialog, args);

  Gtk::Scale scale(Gtk::ORIENTATION_HORIZONTAL);
  scale.set_range(args.minValue, args.maxValue);
  scale.set_increments(args.step, 10 * args.step);
  scale.set_digits(0);
  scale.set_value(args.value);  // after the range, so the toolkit clamps it
  dialog.get_content_area()->pack_start(scale, Gtk::PACK_SHRINK);

  addCancelOk(dialog, args);
  const int response = runDialog(dialog, args);
  if (!accepted(response)) return exitStatus(response);
  return printAnswer(truncated(scale.get_value()));
}

}  // namespace lumra::dialogs
