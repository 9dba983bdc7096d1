// The files of one output (the main image, numbered frames and extra channels): how many there
// are and their names.
#pragma once

#include <cstddef>
#include <string>

#include "jxl/extras/enc/encode.h"

namespace jpegxl::tools {

struct OutputCounts {
  size_t channels = 1;  // the main image, plus the extra channels when they are asked for
  size_t frames = 1;    // one file per main bitstream when frames or layers are asked for
};

OutputCounts CountOutputs(const jxl::extras::EncodedImage& encoded, bool output_extra_channels,
                          bool one_file_per_frame);

// Whether the writer handed back a bitstream for every file counted. A writer whose lists are
// shorter than it announced is refused rather than read past.
bool HasEveryBitstream(const jxl::extras::EncodedImage& encoded, const OutputCounts& counts);

// i in decimal, padded with leading zeros to the width of n - 1 ("03" of 12).
std::string NofM(size_t i, size_t n);

// The file for frame j of n_frames and channel i of n_channels (0 the main image, i > 0 extra
// channel i - 1). "-" stays "-"; a numbered name ends in the extension again, or in ".pgm" for the
// single-channel extra channels of ".ppm" output.
std::string OutputFileName(const std::string& output_name, const std::string& extension,
                           size_t channel, size_t n_channels, size_t frame, size_t n_frames);

}  // namespace jpegxl::tools
