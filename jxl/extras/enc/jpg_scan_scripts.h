// The progressive scan scripts of the JPEG writer (levels 1 to 6), written for three components;
// the writer drops the component indices a grey image does not have.
#pragma once

#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

namespace jxl::extras {

struct ScanScript {
  const jpeg_scan_info* scans;
  size_t num_scans;
};

// Level 1..6; an empty script for any other level.
ScanScript ProgressiveScanScript(int level);

}  // namespace jxl::extras
