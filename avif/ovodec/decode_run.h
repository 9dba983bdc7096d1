// Decoding one AVIF file as the options say: report it, and write one frame or every frame.
#pragma once

#include "avif/ovodec/options.h"

// The process exit status: 0 on success, 1 on any failure (after its message).
int ovodecRun(ovodecOptions options);
