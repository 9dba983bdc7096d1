// The decoding parameters of the two routes, built from the command line.
#pragma once

#include <jxl/parallel_runner.h>
#include <jxl/types.h>

#include <vector>

#include "jxl/extras/dec/jxl.h"
#include "jxl/zelldec/decompress_args.h"

namespace jpegxl::tools {

// What is decoded into when nothing is written: float, 1 to 4 channels, big then little endian.
std::vector<JxlPixelFormat> FloatOutputFormats();

// The writer's formats, followed (for alpha blending) by a twin with one channel more of every
// 1- and 3-channel format, so alpha can be decoded and then blended away.
std::vector<JxlPixelFormat> WithAlphaTwins(const std::vector<JxlPixelFormat>& formats);

// 0: the codestream's depth; above 0: that many bits; below 0: the pixel format's depth.
JxlBitDepth OutputBitDepth(int bits_per_sample);

// Rebuilding the transcoded JPEG: library defaults apart from the runner and partial input.
jxl::extras::JXLDecompressParams ReconstructionParams(const DecompressArgs& args,
                                                      JxlParallelRunner runner, void* opaque);

// Decoding to pixels in one of `accepted` for a writer (or for nothing).
jxl::extras::JXLDecompressParams PixelParams(const DecompressArgs& args,
                                             const std::vector<JxlPixelFormat>& accepted,
                                             bool accepts_cmyk, JxlParallelRunner runner,
                                             void* opaque);

}  // namespace jpegxl::tools
