#include "avif/ovodec/frame_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(OvodecFrameNames, Names) {
  const struct {
    std::string output;
    int frame;
    std::optional<std::string> expected;
  } cases[] = {
      {"out.png", 0, "out-0000000000.png"},
      {"out.png", 2, "out-0000000002.png"},
      {"a.b.y4m", 12, "a.b-0000000012.y4m"},
      {"out", 1, "out-0000000001."},                         // no dot: the name ends in a dot
      {"frames.d/out", 0, "frames.d/out-0000000000."},       // a folder's dot is no extension
      {"frames.d/o.jpg", 3, "frames.d/o-0000000003.jpg"},
      {".png", 0, "-0000000000.png"},
      {std::string(1000, 's') + ".png", 0, std::string(1000, 's') + "-0000000000.png"},
      {std::string(1001, 's') + ".png", 0, std::nullopt},    // would be cut short
      {"out.abcdefghij", 0, "out-0000000000.abcdefghij"},
      {"out.abcdefghijk", 0, std::nullopt},                  // 11-character extension
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ovodecFrameFilename(c.output, c.frame), c.expected) << c.output.substr(0, 40);
  }
}

}  // namespace
