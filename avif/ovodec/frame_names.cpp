/*
 * Builds the name of one numbered frame file by splitting the output name into stem and extension
 * and putting the index between them.
 */
#include "avif/ovodec/frame_names.h"

#include <cstdio>

namespace {

constexpr size_t kMaxStemLength = 1000;
constexpr size_t kMaxExtensionLength = 10;

}  // namespace

std::optional<std::string> ovodecFrameFilename(const std::string& outputFilename, int frameIndex) {
  // A dot in a folder name is no extension.
  const size_t lastSlash = outputFilename.find_last_of('/');
  const size_t nameStart = lastSlash == std::string::npos ? 0 : lastSlash + 1;
  const size_t dot = outputFilename.find_last_of('.');
  // With "out/a.b/frame" the last dot is at 5 but the name starts at 8, so there is no extension
  // and frame 3 gives "out/a.b/frame-0000000003.", with the format's own dot at the end.
  const bool hasExtension = dot != std::string::npos && dot >= nameStart;

  const std::string stem = hasExtension ? outputFilename.substr(0, dot) : outputFilename;
  const std::string extension = hasExtension ? outputFilename.substr(dot + 1) : std::string();
  if (stem.size() > kMaxStemLength || extension.size() > kMaxExtensionLength) return std::nullopt;

  // Room for the longest accepted parts: 1000 + 1 + 10 + 1 + 10 characters is 1022, plus the
  // terminator.
  char buffer[1024];
  const int length = snprintf(buffer, sizeof buffer, "%s-%010d.%s", stem.c_str(), frameIndex,
                              extension.c_str());
  if (length < 0 || static_cast<size_t>(length) >= sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(length));
}
