/*
 * Writes the encoder's output to a file piece by piece through C callbacks. SetOutputPath attaches
 * a file, BeginRepetition precedes each encode, and Close or Discard ends the run. Errors collect
 * in failed_, which stays set until a new path is attached and makes GetBuffer stop the encoder.
 */
#include "jxl/zellenc/output_processor.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "jxl/base/method_callback.h"
#include "platform/file_status.h"

namespace jpegxl::tools {

bool JxlOutputProcessor::SetOutputPath(const std::string& path) {
  outfile_.reset();
  auto file = std::make_unique<FileWrapper>(path, "wb");
  if (file->get() == nullptr) return false;
  seekable_ = lumra::platform::StreamIsSeekable(file->get());
  base_offset_ = 0;
  if (seekable_) {
    const off_t start = ftello(file->get());
    if (start < 0) {
      // A stream whose position cannot be read is treated as one that cannot seek.
      seekable_ = false;
    } else {
      base_offset_ = static_cast<uint64_t>(start);
    }
  }
  removable_path_.clear();
  lumra::platform::FileStatus status;
  // Standard output and devices get no removable path, so a failed run does not delete them.
  if (path != "-" && lumra::platform::StatusOfOpenFile(file->get(), &status) &&
      status.is_regular) {
    removable_path_ = path;
  }
  outfile_ = std::move(file);
  failed_ = false;
  return true;
}

JxlEncoderOutputProcessor JxlOutputProcessor::GetOutputProcessor(bool offer_seek) {
  JxlEncoderOutputProcessor processor;
  // The record points at this object, which must stay in place while the encoder uses it.
  processor.opaque = this;
  processor.get_buffer = METHOD_TO_C_CALLBACK(&JxlOutputProcessor::GetBuffer);
  processor.release_buffer = METHOD_TO_C_CALLBACK(&JxlOutputProcessor::ReleaseBuffer);
  processor.seek = offer_seek ? METHOD_TO_C_CALLBACK(&JxlOutputProcessor::Seek) : nullptr;
  processor.set_finalized_position =
      METHOD_TO_C_CALLBACK(&JxlOutputProcessor::SetFinalizedPosition);
  return processor;
}

bool JxlOutputProcessor::BeginRepetition(bool write_output) {
  write_output_ = write_output;
  finalized_position_ = 0;
  if (outfile_ != nullptr && write_output_ && seekable_ && !failed_ &&
      fseeko(outfile_->get(), static_cast<off_t>(base_offset_), SEEK_SET) != 0) {
    failed_ = true;
  }
  return !failed_;
}

void* JxlOutputProcessor::GetBuffer(size_t* size) {
  if (failed_) {
    // A null piece of size 0 tells the encoder to stop with an error.
    *size = 0;
    return nullptr;
  }
  // A request for 100000 bytes is granted 65536.
  const size_t granted = std::min(*size, kMaxPieceSize);
  // Never hand out an empty vector's null data: that would read as the stop request.
  if (buffer_.size() < std::max<size_t>(granted, 1)) buffer_.resize(std::max<size_t>(granted, 1));
  *size = granted;
  return buffer_.data();
}

void JxlOutputProcessor::ReleaseBuffer(size_t written_bytes) {
  if (written_bytes > buffer_.size()) {
    failed_ = true;
    return;
  }
  if (outfile_ == nullptr || !write_output_ || failed_ || written_bytes == 0) return;
  if (fwrite(buffer_.data(), 1, written_bytes, outfile_->get()) != written_bytes) failed_ = true;
}

void JxlOutputProcessor::Seek(uint64_t position) {
  if (outfile_ == nullptr || !write_output_ || failed_) return;
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  // Subtracting from the limit avoids an overflow in base_offset_ + position.
  if (!seekable_ || position > limit - base_offset_ ||
      fseeko(outfile_->get(), static_cast<off_t>(base_offset_ + position), SEEK_SET) != 0) {
    failed_ = true;
  }
}

void JxlOutputProcessor::SetFinalizedPosition(uint64_t position) { finalized_position_ = position; }

bool JxlOutputProcessor::Close() {
  if (outfile_ == nullptr) return !failed_;
  // The file's Close comes first in the condition, so it runs even after an earlier failure.
  const bool ok = outfile_->Close() && !failed_;
  outfile_.reset();
  // The file may already be gone (the writer removes it when its flush fails).
  if (!ok && !removable_path_.empty()) std::remove(removable_path_.c_str());
  removable_path_.clear();
  return ok;
}

void JxlOutputProcessor::Discard() {
  // Set first, so that Close takes its failure path and removes the file.
  failed_ = true;
  Close();
}

}  // namespace jpegxl::tools
