// Test helper: writes JPEG XL files with the zellfixture program and reads back what it fed in.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace jxl {
namespace extras {
namespace test {

inline std::vector<uint8_t> ReadTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteTestFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A scratch folder for one test, removed afterwards.
class FixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/jxl-extras-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs zellfixture with `args` (already quoted where needed) writing `name`; returns the file.
  std::vector<uint8_t> MakeJxl(const std::string& name, const std::string& args) {
    const char* bin = std::getenv("LUMRA_BIN");
    const std::string program = std::string(bin != nullptr ? bin : ".") + "/zellfixture";
    const std::string command = "'" + program + "' '" + Path(name) + "' --raw-out '" +
                                Path(name) + "' " + args;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadTestFile(Path(name));
  }

  // The samples fed in for a frame (colour with interleaved alpha, or extra channel `ec`).
  std::vector<uint8_t> RawSamples(const std::string& name, int frame, int ec = -1) const {
    std::string path = Path(name) + ".frame" + std::to_string(frame);
    if (ec >= 0) path += ".ec" + std::to_string(ec);
    return ReadTestFile(path + ".raw");
  }

  std::string dir_;
};

}  // namespace test
}  // namespace extras
}  // namespace jxl
