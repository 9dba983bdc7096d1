// Whole-file input and output for the JPEG XL programs; a lone dash names standard input (read
// modes) or standard output (write modes), switched to byte mode and never closed by us.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace lumra {
class OutputFile;
}

namespace jpegxl::tools {

// Owns one open C stream for the scope it lives in.
class FileWrapper {
 public:
  FileWrapper(const std::string& path, const char* mode);
  // Closes a stream still open; a failure then can only be printed ("Could not close file", or
  // "Could not write to file" for standard output, which is flushed but left open).
  ~FileWrapper();
  FileWrapper(const FileWrapper&) = delete;
  FileWrapper& operator=(const FileWrapper&) = delete;

  FILE* get() const { return file_; }
  operator FILE*() const { return file_; }  // NOLINT: used where a FILE* is expected
  // Size in bytes of a named regular file; -1 for standard streams, pipes, devices, directories.
  int64_t size() const { return size_; }

  // Flushes and closes now (standard output is flushed and left open). False when any write,
  // the flush or the close failed, so deferred write errors (a full disk) are not lost; prints
  // nothing. Later calls return false and do nothing.
  bool Close();

 private:
  FILE* file_ = nullptr;
  bool close_on_destroy_ = false;
  int64_t size_ = -1;
  std::unique_ptr<lumra::OutputFile> output_;  // write modes: the checked writer behind file_
};

// The whole content of `path` (or of standard input for "-"); false when it cannot be opened or
// read completely.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);

// Writes `bytes` to `path` (or standard output for "-"); true only when every byte was written
// and the flush and close succeeded.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace jpegxl::tools
