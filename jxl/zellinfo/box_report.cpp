/*
 * Turns the decoder's box events into report lines, chosen by the four-byte box type. Most types
 * are settled inside OnBox from the type and size alone, but a "jhgm" box is gathered first: OnBox
 * lends the decoder a buffer, OnNeedMoreOutput enlarges it, and OnBoxComplete trims it and passes
 * it on for printing. The type stored by OnBox is what OnBoxComplete later checks, so the calls
 * must follow the decoder's event order.
 */
#include "jxl/zellinfo/box_report.h"

#include <cstdio>
#include <cstring>

#include "jxl/zellinfo/gain_map_report.h"

namespace zellinfo {
namespace {

// Box types are four bytes with no terminator, so strcmp would run past them; names shorter than
// four letters need their trailing space.
bool Is(const JxlBoxType type, const char* name) { return std::memcmp(type, name, 4) == 0; }

}  // namespace

void BoxReport::OnBox(JxlDecoder* decoder, int verbose) {
  std::memset(type_, 0, sizeof type_);
  uint64_t raw_size = 0;
  uint64_t contents_size = 0;
  JxlDecoderGetBoxType(decoder, type_, JXL_FALSE);
  JxlDecoderGetBoxSizeRaw(decoder, &raw_size);
  JxlDecoderGetBoxSizeContents(decoder, &contents_size);
  const auto raw = static_cast<unsigned long long>(raw_size);
  if (verbose) {
    printf("Box:\n  type: \"%.4s\"\n  size: %llu\n  contents size: %llu\n", type_, raw,
           static_cast<unsigned long long>(contents_size));
  }

  if (Is(type_, "JXL ")) {
    printf("JPEG XL file format container (ISO/IEC 18181-2)\n");
  } else if (Is(type_, "ftyp") || Is(type_, "jxlc") || Is(type_, "jxlp") || Is(type_, "jxll")) {
    // Structure of the container itself: nothing to say.
  } else if (Is(type_, "jxli")) {
    printf("Frame index box present\n");
  } else if (Is(type_, "jbrd")) {
    printf("JPEG bitstream reconstruction data available\n");
  } else if (Is(type_, "jumb") || Is(type_, "Exif") || Is(type_, "xml ")) {
    printf("Uncompressed %.4s metadata: %llu bytes\n", type_, raw);
  } else if (Is(type_, "brob")) {
    JxlBoxType inner = {0, 0, 0, 0};
    JxlDecoderGetBoxType(decoder, inner, JXL_TRUE);
    printf("Brotli-compressed %.4s metadata: %llu compressed bytes\n", inner, raw);
  } else if (Is(type_, "jhgm")) {
    if (kCanReadGainMapBundles) {
      contents_.assign(kBufferStep, 0);
      JxlDecoderSetBoxBuffer(decoder, contents_.data(), contents_.size());
    }
  } else {
    printf("Unknown box:\n  type: \"%.4s\"\n  size: %llu\n", type_, raw);
  }
}

void BoxReport::OnNeedMoreOutput(JxlDecoder* decoder) {
  // Released before the resize, which may move the storage the decoder is writing to. With 2048
  // bytes held and 48 unwritten, writing resumes at offset 2000 with 2096 bytes of room.
  const size_t remaining = JxlDecoderReleaseBoxBuffer(decoder);
  const size_t old_size = contents_.size();
  contents_.resize(old_size + kBufferStep, 0);
  // Only the bytes the decoder has not written yet are handed back.
  JxlDecoderSetBoxBuffer(decoder, contents_.data() + (old_size - remaining),
                         remaining + kBufferStep);
}

void BoxReport::OnBoxComplete(JxlDecoder* decoder) {
  if (!Is(type_, "jhgm")) {
    fprintf(stderr, "Unexpected JXL_DEC_BOX_COMPLETE event received for box \"%.4s\"\n", type_);
    return;
  }
  const size_t remaining = JxlDecoderReleaseBoxBuffer(decoder);
  // Cuts off the unwritten tail, so the parser sees payload and no zero padding.
  contents_.resize(contents_.size() - remaining);
  // The report reads the contents in place, so it runs before the buffer is emptied.
  PrintGainMapBundle(contents_.data(), contents_.size());
  contents_.clear();
}

}  // namespace zellinfo
