// Default worker-thread count of the AVIF programs.
#pragma once

// Number of logical processors online; at least 1.
int avifQueryCPUCount();
