// Names of the files of one output: the main image, numbered frames and extra channels.
#pragma once

#include <cstddef>
#include <string>

namespace jpegxl::tools {

// i in decimal, padded with leading zeros to the width of n - 1 ("03" of 12).
std::string NofM(size_t i, size_t n);

// The file for frame j of n_frames and channel i of n_channels (0 the main image, i > 0 extra
// channel i - 1). "-" stays "-"; a numbered name ends in the extension again, or in ".pgm" for the
// single-channel extra channels of ".ppm" output.
std::string OutputFileName(const std::string& output_name, const std::string& extension,
                           size_t channel, size_t n_channels, size_t frame, size_t n_frames);

}  // namespace jpegxl::tools
