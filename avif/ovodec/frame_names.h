// The file names of the numbered frames written in all-frames mode.
#pragma once

#include <optional>
#include <string>

// "<stem>-<frame as ten digits>.<extension>", where the extension is what follows the last '.' of
// the output name's final path component (empty when there is none). Nothing when the stem is
// longer than 1000 characters or the extension longer than 10: such a name is refused rather than
// cut short, which would write somewhere else.
std::optional<std::string> ovodecFrameFilename(const std::string& outputFilename, int frameIndex);
