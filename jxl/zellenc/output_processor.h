// Streaming output: the encoder lends itself pieces of a buffer, and each piece is written to the
// output file when the encoder releases it. The encoder may seek back to patch earlier bytes and
// reports how many bytes form the finished file.
#pragma once

#include <jxl/encode.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jxl/tools/file_io.h"

namespace jpegxl::tools {

class JxlOutputProcessor {
 public:
  static constexpr size_t kMaxPieceSize = 65536;

  // Replaces the output with a new file (or standard output for "-"); false, with errno set, when
  // it cannot be opened. Closing the previous output first.
  bool SetOutputPath(const std::string& path);
  bool has_output() const { return outfile_ != nullptr; }
  // Whether the attached output can be patched in place; the encoder is offered a seek callback
  // only then, and otherwise keeps unfinished bytes itself until they are final.
  bool seekable() const { return seekable_; }

  // The callback record for the encoder; `offer_seek` false leaves `seek` null.
  JxlEncoderOutputProcessor GetOutputProcessor(bool offer_seek);

  // Prepares one repetition of the encode: rewinds the output and forgets the finalized
  // position. With `write_output` false the repetition's bytes are discarded (an output that
  // cannot be rewound receives only the last repetition). False when rewinding failed.
  bool BeginRepetition(bool write_output);

  void* GetBuffer(size_t* size);
  void ReleaseBuffer(size_t written_bytes);
  void Seek(uint64_t position);
  void SetFinalizedPosition(uint64_t position);

  uint64_t finalized_position() const { return finalized_position_; }
  // True once a write or seek failed; the encoder was then told to stop.
  bool failed() const { return failed_; }

  // Flushes and closes the output. False when anything failed since it was attached; a regular
  // file opened by name is then removed, so no damaged output is left behind.
  bool Close();
  // Closes the output of a run that failed elsewhere (the encoder) and removes it like Close does.
  void Discard();

 private:
  std::vector<uint8_t> buffer_;  // the piece lent to the encoder; storage reused
  uint64_t finalized_position_ = 0;
  std::unique_ptr<FileWrapper> outfile_;
  bool seekable_ = false;
  std::string removable_path_;  // the named regular file we opened, removed when the run fails
  uint64_t base_offset_ = 0;  // where the output started in the stream (standard output may not be at 0)
  bool write_output_ = true;
  bool failed_ = false;
};

}  // namespace jpegxl::tools
