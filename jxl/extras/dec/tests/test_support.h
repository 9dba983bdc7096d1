// Files, temporary folders and external tools for the reader tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jxl/base/span.h"

namespace jxl {
namespace extras {
namespace test {

using Bytes = std::vector<uint8_t>;

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFileOrDie(const std::string& path, const Bytes& bytes);
Bytes ReadFileOrDie(const std::string& path);

// Runs a shell command and returns its standard output, or nothing when it exits non-zero.
std::optional<Bytes> RunCommand(const std::string& command);

// Big-endian and little-endian integer appenders for hand-made fixtures.
void AppendBE16(Bytes* out, uint32_t value);
void AppendBE32(Bytes* out, uint32_t value);
void AppendLE16(Bytes* out, uint32_t value);
void Append(Bytes* out, const std::string& text);
Bytes ToBytes(const std::string& text);
// A file made of a text header followed by binary samples.
Bytes HeaderThen(const std::string& header, const Bytes& body);

inline Span<const uint8_t> AsSpan(const Bytes& bytes) {
  return Span<const uint8_t>(bytes.data(), bytes.size());
}

}  // namespace test
}  // namespace extras
}  // namespace jxl
