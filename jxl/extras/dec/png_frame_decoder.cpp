/*
 * Drives libpng's push reader for one frame at a time. Start builds a decoder and feeds it a
 * synthetic file beginning, Feed passes on further chunks, and FinishStream closes the stream and
 * collects text metadata. Decoded rows arrive through OnRow during Feed, so SetRows must have
 * supplied the destinations before image data is fed. A libpng error jumps back to the enclosing
 * PngGuard and surfaces as a failed Status, while a row that has no fitting destination only
 * raises row_error_.
 */
#include "jxl/extras/dec/png_frame_decoder.h"

#include <cstring>
#include <string_view>

#include "common/setjmp_bridge.h"
#include "jxl/extras/dec/png_text.h"

namespace jxl {
namespace extras {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A complete empty chunk: zero length, type and matching CRC.
constexpr uint8_t kIendChunk[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// Readers print nothing: libpng's errors come back through the jump, its warnings are dropped.
[[noreturn]] void SilentError(png_structp png, png_const_charp /*message*/) {
  // libpng requires its error handler not to return, so control leaves through the jump.
  png_longjmp(png, 1);
}
void SilentWarning(png_structp /*png*/, png_const_charp /*message*/) {}

void StoreBE32(uint32_t value, uint8_t* p) {
  p[0] = value >> 24;
  p[1] = value >> 16;
  p[2] = value >> 8;
  p[3] = value;
}

}  // namespace

void PngFrameDecoder::Destroy() {
  // The info struct can still be null if its creation failed after the read struct was made.
  // Clearing both pointers afterwards makes repeated calls harmless.
  if (png_ != nullptr) png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
  png_ = nullptr;
  info_ = nullptr;
}

Status PngFrameDecoder::Start(const uint8_t ihdr[25],
                              const std::vector<Span<const uint8_t>>& header_chunks,
                              uint32_t width, uint32_t height) {
  Destroy();
  png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
  if (png_ == nullptr) return JXL_FAILURE("PNG: cannot create decoder");
  info_ = png_create_info_struct(png_);
  if (info_ == nullptr) return JXL_FAILURE("PNG: cannot create decoder");
  png_structp png = png_;
  void* self = this;
  // The lambda captures plain pointers only, so a jump out of libpng skips no destructor.
  const bool configured = lumra::PngGuard(png, [png, self] {
    // libpng expects five bytes per list entry, the four letters and a terminating zero, and the
    // count of 1 refers to entries.
    static const png_byte kNeverKeep[] = "hIST";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kNeverKeep, 1);
    // The IHDR and data chunks fed here are rewritten, so their CRCs no longer match.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    // The object itself is registered as the user pointer that OnRow gets back. No end callback is
    // needed because FinishStream reads the results after feeding IEND.
    png_set_progressive_read_fn(png, self, &PngFrameDecoder::OnInfo, &PngFrameDecoder::OnRow,
                                nullptr);
  });
  if (!configured) return JXL_FAILURE("PNG: cannot configure decoder");

  uint8_t patched_ihdr[25];
  // The caller's IHDR is left intact for later frames; only the copy gets this frame's size. Width
  // and height sit at offsets 8 and 12, after the four-byte length and four-byte type.
  memcpy(patched_ihdr, ihdr, sizeof(patched_ihdr));
  StoreBE32(width, patched_ihdr + 8);
  StoreBE32(height, patched_ihdr + 12);
  JXL_RETURN_IF_ERROR(Feed(Span<const uint8_t>(kPngSignature, sizeof(kPngSignature))));
  JXL_RETURN_IF_ERROR(Feed(Span<const uint8_t>(patched_ihdr, sizeof(patched_ihdr))));
  for (const Span<const uint8_t>& chunk : header_chunks) JXL_RETURN_IF_ERROR(Feed(chunk));
  return true;
}

Status PngFrameDecoder::Feed(Span<const uint8_t> bytes) {
  if (bytes.empty()) return true;
  png_structp png = png_;
  png_infop info = info_;
  png_bytep data = const_cast<png_bytep>(bytes.data());  // libpng only reads it
  const size_t size = bytes.size();
  if (!lumra::PngGuard(png, [png, info, data, size] { png_process_data(png, info, data, size); })) {
    return JXL_FAILURE("PNG: libpng error");
  }
  return true;
}

Status PngFrameDecoder::FinishStream(PackedMetadata* metadata) {
  JXL_RETURN_IF_ERROR(Feed(Span<const uint8_t>(kIendChunk, sizeof(kIendChunk))));
  png_textp text = nullptr;
  int num_text = 0;
  png_get_text(png_, info_, &text, &num_text);
  for (int i = 0; i < num_text; ++i) {
    if (text[i].key == nullptr || text[i].text == nullptr) continue;
    // libpng marks iTXt entries with a positive compression value and keeps their length in a
    // separate field; tEXt and zTXt use text_length.
    const size_t length = text[i].compression > 0 ? text[i].itxt_length : text[i].text_length;
    ApplyPngTextChunk(text[i].key, std::string_view(text[i].text, length), metadata);
  }
  return true;
}

// Runs inside png_process_data, within the jump's reach: only C calls here.
void PngFrameDecoder::OnInfo(png_structp png, png_infop info) {
  // The transformations must be requested before png_read_update_info, which recomputes the row
  // size that OnRow compares with the capacity.
  png_set_expand(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

// Runs inside png_process_data, within the jump's reach: no objects with destructors here.
void PngFrameDecoder::OnRow(png_structp png, png_bytep new_row, png_uint_32 row_num,
                            int /*pass*/) {
  auto* self = static_cast<PngFrameDecoder*>(png_get_progressive_ptr(png));
  // An unexpected row is skipped rather than written out of bounds. The flag is never cleared
  // here, so one bad row marks the object for good.
  if (row_num >= self->rows_.size() || self->rows_[row_num] == nullptr ||
      png_get_rowbytes(png, self->info_) > self->row_capacity_) {
    self->row_error_ = true;
    return;
  }
  // For interlaced images this merges the pass's pixels into the row left by earlier passes, so
  // row buffers must keep their contents between passes.
  png_progressive_combine_row(png, self->rows_[row_num], new_row);
}

}  // namespace extras
}  // namespace jxl
