#include "dialogs/dialogs.h"

namespace lumra::dialogs {

// X11 windows need no per-window adjustments; ports to other windowing systems fill this in.
void installNativeWindowFix() {}

}  // namespace lumra::dialogs
