// Small ICC v2.2 display profiles that say what PNG gAMA/cHRM values say when no CICP code point
// matches them.
#pragma once

#include <avif/avif.h>

// Matrix/TRC RGB profile (376 bytes). primaries: red x, y, green x, y, blue x, y, white x, y.
bool avifGenerateRGBICC(avifRWData* icc, float gamma, const float primaries[8]);

// Gray TRC profile (275 bytes). white: white x, y.
bool avifGenerateGrayICC(avifRWData* icc, float gamma, const float white[2]);
