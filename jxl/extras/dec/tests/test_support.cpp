/*
 * Gives the reader tests their shared helpers for temporary files, shell commands and byte
 * buffers. The file helpers record a test failure and abort the whole program when they cannot
 * proceed, so callers need no error handling, while a failed command is reported as an empty
 * optional. The append functions add to the end of a caller's buffer, which lets builders compose
 * a file piece by piece.
 */
#include "jxl/extras/dec/tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace jxl {
namespace extras {
namespace test {

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/jxl-dec-test-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable copy that ends in a null
  // byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    abort();
  }
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code reports failures without throwing, which matters inside a
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}

void WriteFileOrDie(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!out.good()) {
    ADD_FAILURE() << "cannot write " << path;
    abort();
  }
}

Bytes ReadFileOrDie(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.good()) {
    ADD_FAILURE() << "cannot read " << path;
    abort();
  }
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<Bytes> RunCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  Bytes output;
  uint8_t buffer[65536];
  size_t n;
  // Reads until the command closes its output, so it is not stopped by a full or closed pipe
  // before pclose collects its status.
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    output.insert(output.end(), buffer, buffer + n);
  }
  const int status = pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

void AppendBE16(Bytes* out, uint32_t value) {
  // Storing into a byte keeps the low 8 bits, so no mask is needed: 0x1234 becomes 0x12, 0x34, and
  // bits above the sixteenth are dropped.
  out->push_back(value >> 8);
  out->push_back(value);
}

void AppendBE32(Bytes* out, uint32_t value) {
  out->push_back(value >> 24);
  out->push_back(value >> 16);
  out->push_back(value >> 8);
  out->push_back(value);
}

void AppendLE16(Bytes* out, uint32_t value) {
  out->push_back(value);
  out->push_back(value >> 8);
}

void Append(Bytes* out, const std::string& text) {
  out->insert(out->end(), text.begin(), text.end());
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes HeaderThen(const std::string& header, const Bytes& body) {
  Bytes file = ToBytes(header);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace test
}  // namespace extras
}  // namespace jxl
