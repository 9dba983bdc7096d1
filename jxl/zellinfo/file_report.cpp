/*
 * Runs the streaming decoder over one file and routes its events to the header, frame and box
 * reports. When the decoder runs dry, FeedMoreInput takes back the unread tail, refills the buffer
 * and lends it out again. The basic info filled in by the header event is shared with the later
 * frame events and the closing animation line. The loop ends on success, on a decoder error or
 * when a handler returns false.
 */
#include "jxl/zellinfo/file_report.h"

#include <cstring>
#include <memory>

#include <jxl/decode.h>

#include "jxl/zellinfo/box_report.h"
#include "jxl/zellinfo/chunked_input.h"
#include "jxl/zellinfo/frame_report.h"
#include "jxl/zellinfo/header_report.h"

namespace zellinfo {
namespace {

struct DecoderDeleter {
  void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
using DecoderPtr = std::unique_ptr<JxlDecoder, DecoderDeleter>;

// Hands the decoder the next piece of the file; false (with a message) when the report must end.
bool FeedMoreInput(JxlDecoder* decoder, ChunkedInput* input) {
  // The decoder must let go of the buffer first, because Refill moves its bytes and may reallocate
  // it. The returned count tells Refill how much of the tail to keep.
  const size_t unconsumed = JxlDecoderReleaseInput(decoder);
  switch (input->Refill(unconsumed)) {
    case ChunkedInput::Result::kRead:
      break;
    case ChunkedInput::Result::kEndOfFile:
      fprintf(stderr, "Unexpected EOF\n");
      return false;
    case ChunkedInput::Result::kReadError:
      fprintf(stderr, "Read error: %s\n", strerror(input->error_number()));
      return false;
    case ChunkedInput::Result::kOutOfMemory:
      fprintf(stderr, "Memory reallocation failed\n");
      return false;
  }
  JxlDecoderSetInput(decoder, input->data(), input->size());
  // Closing tells the decoder that no further bytes will come, so it can tell a finished file from
  // a truncated one.
  if (input->at_end()) JxlDecoderCloseInput(decoder);
  return true;
}

}  // namespace

bool PrintBasicInfo(FILE* file, int verbose) {
  // The buffers outlive the decoder, which may still point into them when it is destroyed.
  ChunkedInput input(file);
  BoxReport boxes;

  DecoderPtr decoder(JxlDecoderCreate(nullptr));
  if (!decoder) {
    fprintf(stderr, "JxlDecoderCreate failed\n");
    return false;
  }
  JxlDecoder* dec = decoder.get();
  // Otherwise the decoder would report dimensions with the orientation already applied, and the
  // orientation itself as identity.
  JxlDecoderSetKeepOrientation(dec, JXL_TRUE);
  // Without coalescing, layers arrive as separate frame events with their own crop rectangles
  // instead of being merged into full frames.
  JxlDecoderSetCoalescing(dec, JXL_FALSE);
  if (JxlDecoderSubscribeEvents(dec, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FRAME |
                                         JXL_DEC_BOX | JXL_DEC_BOX_COMPLETE) != JXL_DEC_SUCCESS) {
    fprintf(stderr, "JxlDecoderSubscribeEvents failed\n");
    return false;
  }

  FrameReport frames;
  JxlBasicInfo info;
  // PrintAnimationLength reads this even when decoding stops before the basic info; zeroes make it
  // print nothing.
  std::memset(&info, 0, sizeof info);
  bool printed_basic_info = false;

  for (bool more = true; more;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
    switch (status) {
      case JXL_DEC_SUCCESS:
        more = false;
        break;
      case JXL_DEC_ERROR:
        fprintf(stderr, "Decoder error\n");
        more = false;
        break;
      case JXL_DEC_NEED_MORE_INPUT:
        more = FeedMoreInput(dec, &input);
        break;
      case JXL_DEC_BASIC_INFO:
        more = PrintBasicInfoEvent(dec, verbose, &info);
        // Once set it stays set, so a later failure ends the loop without changing the result.
        printed_basic_info = printed_basic_info || more;
        break;
      case JXL_DEC_COLOR_ENCODING:
        PrintColorEncodingEvent(dec);
        break;
      case JXL_DEC_FRAME:
        more = frames.OnFrame(dec, info);
        break;
      case JXL_DEC_BOX:
        boxes.OnBox(dec, verbose);
        break;
      case JXL_DEC_BOX_NEED_MORE_OUTPUT:
        boxes.OnNeedMoreOutput(dec);
        break;
      case JXL_DEC_BOX_COMPLETE:
        boxes.OnBoxComplete(dec);
        break;
      default:
        fprintf(stderr, "Unexpected decoder status\n");
        more = false;
        break;
    }
  }

  frames.PrintAnimationLength(info);
  return printed_basic_info;
}

}  // namespace zellinfo
