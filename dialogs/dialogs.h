// The dialogs of Lumra-dialogs. Each shows one dialog modally and returns the exit status.
#pragma once

#include "dialogs/args.h"

namespace lumra::dialogs {

int runMessage(const Args& args);  // info, warning, error, question
int runProgress(const Args& args);
int runFileSelection(const Args& args);
int runEntry(const Args& args);
int runList(const Args& args);
int runScale(const Args& args);

// Takes the editor's colours, fonts and icons from its settings; silent on every failure.
void applyTheme(const char* argv0);

// Per-window adjustments some windowing systems need; nothing to do on this one.
void installNativeWindowFix();

}  // namespace lumra::dialogs
