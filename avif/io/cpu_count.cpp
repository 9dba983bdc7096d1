/*
 * Answers the AVIF programs' processor count from the platform layer.
 */
#include "avif/io/cpu_count.h"

#include "platform/system_info.h"

int avifQueryCPUCount() { return lumra::platform::ProcessorCount(); }
