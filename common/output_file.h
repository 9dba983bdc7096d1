// The one way the programs write output files: every write is checked, and a failed fflush or
// fclose (a full disk, a closed pipe) is a failed write like any other. A regular file that failed
// is removed, so no damaged output is left behind looking like a good one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace lumra {

class OutputFile {
 public:
  enum class Mode {
    kReplace,    // create or truncate
    kExclusive,  // create only; fails when the file exists
  };

  OutputFile() = default;
  // A file still open here was abandoned on a failure path: it is discarded (see Discard).
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `path` for binary writing; false (with errno set) when it cannot be opened.
  bool Open(const char* path, Mode mode = Mode::kReplace);
  // Takes an already open stream (for example stdout); it is flushed but not closed by Close.
  void Adopt(FILE* stream);

  bool is_open() const { return file_ != nullptr; }
  FILE* stream() const { return file_; }

  // False once any write has failed; a short write counts as failed.
  bool Write(const void* data, size_t size);
  // Flushes and closes; true only when every write, the flush and the close succeeded. On failure
  // a regular file that Open created or truncated is removed (devices and adopted streams never).
  bool Close();
  // Closes and removes a regular file that Open created or truncated, for a write that failed
  // somewhere else (a library error in the middle of encoding). Adopted streams are only flushed.
  void Discard();

 private:
  FILE* file_ = nullptr;
  std::string removable_path_;  // set while the open file is a regular file of ours
  bool owned_ = false;
  bool failed_ = false;
};

// Writes `size` bytes to `path` (replacing it) through OutputFile; true on complete success.
bool WriteWholeFile(const char* path, const void* data, size_t size,
                    OutputFile::Mode mode = OutputFile::Mode::kReplace);

}  // namespace lumra
