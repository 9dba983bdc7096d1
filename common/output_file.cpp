/*
 * Opens, writes and closes one stream while tracking errors in failed_, which Close turns into the
 * final verdict. Open or Adopt comes first, then the writes, then Close, which returns the object
 * to its unopened state for reuse. A path is remembered only for a regular file opened here, and
 * that is what permits its removal.
 */
#include "common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/standard_output.h"

namespace lumra {

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (file_ == nullptr) return;
  // Marking the file as failed makes Close remove it even when every write succeeded.
  failed_ = true;
  Close();
}

bool OutputFile::Open(const char* path, Mode mode) {
  if (file_ != nullptr) Close();
  failed_ = false;
  if (mode == Mode::kReplace) {
    file_ = fopen(path, "wb");
  } else {
    // O_EXCL makes "does it exist" and "create it" one step, so no other writer can slip between.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file_ = fdopen(fd, "wb");
      if (file_ == nullptr) close(fd);
    }
  }
  owned_ = file_ != nullptr;
  removable_path_.clear();
  struct stat st;
  // The check is made on the open stream, so a device such as /dev/null never gets a path to
  // unlink.
  if (file_ != nullptr && fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode)) removable_path_ = path;
  return file_ != nullptr;
}

void OutputFile::Adopt(FILE* stream) {
  if (file_ != nullptr) Close();
  file_ = stream;
  owned_ = false;
  failed_ = stream == nullptr;
  removable_path_.clear();
}

bool OutputFile::Write(const void* data, size_t size) {
  if (file_ == nullptr || failed_) return false;
  // Size 0 skips fwrite, so it succeeds even with null data.
  if (size > 0 && fwrite(data, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

bool OutputFile::Close() {
  if (file_ == nullptr) return false;
  bool ok = !failed_;
  if (file_ == stdout) {
    // The shared check, so that a failure reported here is not reported again at exit.
    if (!StandardOutputWritten()) ok = false;
  } else if (fflush(file_) != 0 || ferror(file_)) {
    ok = false;
  }
  if (owned_) {
    if (fclose(file_) != 0) ok = false;
  }
  if (!ok && !removable_path_.empty()) unlink(removable_path_.c_str());
  removable_path_.clear();
  file_ = nullptr;
  owned_ = false;
  failed_ = false;
  return ok;
}

bool WriteWholeFile(const char* path, const void* data, size_t size, OutputFile::Mode mode) {
  OutputFile out;
  if (!out.Open(path, mode)) return false;
  const bool written = out.Write(data, size);
  return out.Close() && written;
}

}  // namespace lumra
