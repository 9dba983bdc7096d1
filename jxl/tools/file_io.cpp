#include "jxl/tools/file_io.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "common/output_file.h"
#include "platform/file_status.h"

namespace jpegxl::tools {

namespace {

constexpr size_t kChunkSize = 16384;  // read size when the length is not known in advance

}  // namespace

FileWrapper::FileWrapper(const std::string& path, const char* mode) {
  const bool writing = mode[0] == 'w';
  if (path == "-") {
    file_ = mode[0] == 'r' ? stdin : stdout;
    close_on_destroy_ = false;
    lumra::platform::SetBinaryMode(file_);
    if (file_ == stdout) {
      output_ = std::make_unique<lumra::OutputFile>();
      output_->Adopt(stdout);
    }
    return;  // the size of a standard stream is never trusted: it may be a pipe or a device
  }
  if (writing) {
    // Write streams go through the checked writer so that Close sees deferred write errors.
    output_ = std::make_unique<lumra::OutputFile>();
    if (output_->Open(path.c_str())) file_ = output_->stream();
  } else {
    file_ = fopen(path.c_str(), mode);
  }
  close_on_destroy_ = true;
  lumra::platform::FileStatus status;
  if (file_ != nullptr && lumra::platform::StatusOfOpenFile(file_, &status) &&
      status.is_regular) {
    size_ = static_cast<int64_t>(status.size);
  }
}

FileWrapper::~FileWrapper() {
  if (file_ == nullptr) return;
  const bool borrowed_stdout = file_ == stdout && !close_on_destroy_;
  if (Close()) return;
  // Standard output is only flushed, never closed: what failed there was a write.
  fprintf(stderr, borrowed_stdout ? "Could not write to file\nError: %s"
                                  : "Could not close file\nError: %s",
          strerror(errno));
}

bool FileWrapper::Close() {
  if (file_ == nullptr) return false;
  bool ok = true;
  if (output_ != nullptr) {
    ok = output_->Close();  // standard output is flushed and checked, not closed
  } else if (close_on_destroy_) {
    ok = fclose(file_) == 0;
  }
  file_ = nullptr;
  return ok;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FileWrapper file(path, "rb");
  if (file.get() == nullptr) return false;
  try {
    if (file.size() >= 0) {
      const size_t size = static_cast<size_t>(file.size());
      bytes->resize(size);
      if (size == 0) return true;
      return fread(bytes->data(), 1, size, file) == size;
    }
    std::vector<std::vector<uint8_t>> chunks;
    size_t total = 0;
    for (;;) {
      std::vector<uint8_t> chunk(kChunkSize);
      const size_t got = fread(chunk.data(), 1, kChunkSize, file);
      if (ferror(file) || got > kChunkSize) {
        bytes->clear();
        return false;
      }
      if (got > 0) {
        chunk.resize(got);
        chunks.push_back(std::move(chunk));
        total += got;
      }
      if (feof(file)) break;
    }
    bytes->resize(total);
    size_t offset = 0;
    for (const auto& chunk : chunks) {
      memcpy(bytes->data() + offset, chunk.data(), chunk.size());
      offset += chunk.size();
    }
    return true;
  } catch (const std::bad_alloc&) {
    // A file larger than memory is a failed read, not a crash.
    bytes->clear();
    return false;
  }
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FileWrapper file(path, "wb");
  if (file.get() == nullptr) {
    fprintf(stderr, "Could not open %s for writing\nError: %s", path.c_str(), strerror(errno));
    return false;
  }
  if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    fprintf(stderr, "Could not write to file\nError: %s", strerror(errno));
    file.Close();
    return false;
  }
  // Buffered bytes reach the disk only here; a full disk shows up as a failed flush or close.
  if (!file.Close()) {
    if (path == "-") {
      fprintf(stderr, "Could not write to file\nError: %s", strerror(errno));
    } else {
      fprintf(stderr, "Could not close file\nError: %s", strerror(errno));
    }
    return false;
  }
  return true;
}

}  // namespace jpegxl::tools
