// The AVIF image file I/O shared by ovoenc, ovodec and ovogain. One header per job:
//   file_format.h   avifFileFormat, avifGuessFileFormat, avifGuessBufferFileFormat
//   read_image.h    avifReadImage, avifReadEntireFile, avifImageFixXMP
//   y4m.h           avifSourceTiming, y4mReadState, y4mRead, y4mWrite
//   jpeg_io.h       avifJPEGRead, avifJPEGWrite (jpeg_icc.h: APP2 ICC chunks, direct plane copy)
//   png_io.h        avifPNGRead, avifPNGWrite
//   icc_generate.h  avifGenerateRGBICC, avifGenerateGrayICC
//   transforms.h    Exif orientation, avifApplyTransforms and the RGB rotate/mirror/view helpers
//   grid.h          avifGetBestCellSize, avifImageSplitGrid
//   dump.h          avifImageDump, avifContainerDump, avifPrintVersions, avifDumpDiagnostics
//   cpu_count.h     avifQueryCPUCount
#pragma once

#include "avif/io/cpu_count.h"
#include "avif/io/dump.h"
#include "avif/io/file_format.h"
#include "avif/io/grid.h"
#include "avif/io/icc_generate.h"
#include "avif/io/jpeg_io.h"
#include "avif/io/png_io.h"
#include "avif/io/read_image.h"
#include "avif/io/transforms.h"
#include "avif/io/y4m.h"
