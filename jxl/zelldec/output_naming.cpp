/*
 * Works out how many files one encoded image becomes and what each is called. CountOutputs sets
 * the counts, HasEveryBitstream has to confirm them before anything indexes the writer's lists,
 * and OutputFileName then names each file, with NofM padding its numbers.
 */
#include "jxl/zelldec/output_naming.h"

namespace jpegxl::tools {

OutputCounts CountOutputs(const jxl::extras::EncodedImage& encoded, bool output_extra_channels,
                          bool one_file_per_frame) {
  OutputCounts counts;
  if (output_extra_channels) counts.channels += encoded.extra_channel_bitstreams.size();
  if (one_file_per_frame) counts.frames = encoded.bitstreams.size();
  return counts;
}

bool HasEveryBitstream(const jxl::extras::EncodedImage& encoded, const OutputCounts& counts) {
  if (encoded.bitstreams.empty() || encoded.bitstreams.size() < counts.frames) return false;
  // Channel 0 is the main image, so a count of 3 checks lists 0 and 1. Adding to ec instead of
  // subtracting from the count keeps a count of 0 from wrapping.
  for (size_t ec = 0; ec + 1 < counts.channels; ++ec) {
    if (ec >= encoded.extra_channel_bitstreams.size() ||
        encoded.extra_channel_bitstreams[ec].size() < counts.frames) {
      return false;
    }
  }
  return true;
}

std::string NofM(size_t i, size_t n) {
  std::string digits = std::to_string(i);
  // The largest index is n - 1, so 10 files need one digit and 11 need two. The test for 0 keeps
  // the subtraction from wrapping.
  const size_t width = std::to_string(n > 0 ? n - 1 : 0).size();
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string OutputFileName(const std::string& output_name, const std::string& extension,
                           size_t channel, size_t n_channels, size_t frame, size_t n_frames) {
  if (output_name == "-") return "-";  // every file goes, one after another, to stdout
  std::string name = output_name;
  bool numbered = false;
  if (n_frames > 1) {
    name += "-" + NofM(frame, n_frames);
    numbered = true;
  }
  if (n_channels > 1 && channel > 0) {
    name += "-ec" + NofM(channel, n_channels);
    numbered = true;
  }
  if (extension == ".ppm" && channel > 0) {
    name += ".pgm";
  } else if (numbered) {
    name += extension;
  }
  return name;
}

}  // namespace jpegxl::tools
