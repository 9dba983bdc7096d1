/*
 * Walks the decoded frames in order and appends one or two output frames for each, with reference
 * slot 1 as the canvas later frames draw on. Clearing a rectangle after display is put off until
 * the next frame, which either absorbs it by replacing enough pixels or is preceded by a
 * zero-duration clearing frame. The loop therefore carries the last rectangle and a pending-clear
 * flag from one record to the next.
 */
#include "jxl/extras/dec/apng_compose.h"

#include <cstring>

namespace jxl {
namespace extras {
namespace {

struct Rect {
  uint64_t x0, y0, width, height;
  uint64_t x1() const { return x0 + width; }
  uint64_t y1() const { return y0 + height; }
  bool operator==(const Rect&) const = default;
};

Rect RectOf(const ApngFrameRecord& record) {
  return Rect{record.x0, record.y0, record.width, record.height};
}

bool Covers(const Rect& outer, const Rect& inner) {
  return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1() >= inner.x1() &&
         outer.y1() >= inner.y1();
}

bool IsWholeImage(const Rect& rect, const JxlBasicInfo& info) {
  return rect.x0 == 0 && rect.y0 == 0 && rect.width == info.xsize && rect.height == info.ysize;
}

StatusOr<PackedImage> ZeroImage(uint64_t width, uint64_t height, const JxlPixelFormat& format) {
  JXL_ASSIGN_OR_RETURN(PackedImage image, PackedImage::Create(width, height, format));
  memset(image.pixels(), 0, image.pixels_size);
  return image;
}

// `inner` copied into a zero image of `outer`'s size at its offset within `outer`.
StatusOr<PackedImage> EmbedInZeroImage(const PackedImage& inner, const Rect& inner_rect,
                                       const Rect& outer) {
  JXL_ASSIGN_OR_RETURN(PackedImage image, ZeroImage(outer.width, outer.height, inner.format));
  // `outer` must contain `inner_rect`, or these unsigned differences wrap. With outer.x0 = 10 and
  // inner_rect.x0 = 14, dx is 4.
  const size_t dx = inner_rect.x0 - outer.x0;
  const size_t dy = inner_rect.y0 - outer.y0;
  const size_t row_bytes = inner.xsize * inner.pixel_stride;
  uint8_t* out =
      static_cast<uint8_t*>(image.pixels()) + dy * image.stride + dx * image.pixel_stride;
  const uint8_t* in = static_cast<const uint8_t*>(inner.pixels());
  for (size_t y = 0; y < inner.ysize; ++y) {
    memcpy(out + y * image.stride, in + y * inner.stride, row_bytes);
  }
  return image;
}

void SetLayer(const Rect& rect, const JxlBasicInfo& info, JxlFrameHeader* header) {
  header->layer_info.have_crop = IsWholeImage(rect, info) ? JXL_FALSE : JXL_TRUE;
  header->layer_info.crop_x0 = static_cast<int32_t>(rect.x0);
  header->layer_info.crop_y0 = static_cast<int32_t>(rect.y0);
  header->layer_info.xsize = static_cast<uint32_t>(rect.width);
  header->layer_info.ysize = static_cast<uint32_t>(rect.height);
}

}  // namespace

Status ComposeApngFrames(std::vector<ApngFrameRecord>* records, PackedPixelFile* ppf) {
  const JxlBasicInfo& info = ppf->info;
  bool background_seen = false;
  bool clear_previous = false;
  Rect previous{0, 0, 0, 0};
  for (ApngFrameRecord& record : *records) {
    const Rect current = RectOf(record);
    if (record.image.xsize != current.width || record.image.ysize != current.height) {
      return JXL_FAILURE("APNG: frame size does not match its rectangle");
    }
    // Until a frame with dispose_op 0 appears, nothing is saved to slot 1 and no clear is
    // scheduled, so there is nothing in the slot to undo.
    if (record.dispose_op == 0) background_seen = true;
    bool blend = record.blend_op == 1;
    // A frame with dispose_op 2 is shown but not saved, so slot 1 still holds the earlier canvas
    // for its successor.
    const bool save = record.dispose_op != 2 && background_seen;

    Rect rect = current;
    // The shortcuts below fold the pending clear into the frame itself, and that reaches slot 1
    // only if the frame is saved. An unsaved frame therefore takes the last branch, with its
    // separate clear.
    if (!clear_previous) {
      ppf->frames.emplace_back(std::move(record.image));
    } else if (Covers(current, previous) && record.blend_op == 0 && save) {
      ppf->frames.emplace_back(std::move(record.image));
    } else if (current == previous && save) {
      // Blending over the cleared area is the same as replacing it.
      ppf->frames.emplace_back(std::move(record.image));
      blend = false;
    } else if (Covers(previous, current) && save) {
      // Zero padding lets one replacing layer both clear and draw: with previous 100x100 at (0, 0)
      // and current 20x20 at (30, 40), the layer is 100x100.
      JXL_ASSIGN_OR_RETURN(PackedImage embedded,
                           EmbedInZeroImage(record.image, current, previous));
      ppf->frames.emplace_back(std::move(embedded));
      rect = previous;
      blend = false;
    } else {
      // A transparent frame over the previous rectangle, kept as reference 1, clears it first.
      JXL_ASSIGN_OR_RETURN(PackedImage zero,
                           ZeroImage(previous.width, previous.height, record.image.format));
      PackedFrame& clear = ppf->frames.emplace_back(std::move(zero));
      clear.frame_info.duration = 0;
      SetLayer(previous, info, &clear.frame_info);
      clear.frame_info.layer_info.blend_info.blendmode = JXL_BLEND_REPLACE;
      clear.frame_info.layer_info.blend_info.source = 1;
      clear.frame_info.layer_info.save_as_reference = 1;
      ppf->frames.emplace_back(std::move(record.image));
    }

    PackedFrame& frame = ppf->frames.back();
    SetLayer(rect, info, &frame.frame_info);
    // A zero denominator counts as 100, so 5/0 gives 5 * 1000 / 100 = 50. The division truncates:
    // 1/30 gives 33.
    const uint32_t delay_den = record.delay_den == 0 ? 100 : record.delay_den;
    frame.frame_info.duration =
        static_cast<uint32_t>(uint64_t{record.delay_num} * 1000 / delay_den);
    frame.frame_info.layer_info.blend_info.blendmode = blend ? JXL_BLEND_BLEND : JXL_BLEND_REPLACE;
    frame.frame_info.layer_info.blend_info.source = 1;
    frame.frame_info.layer_info.blend_info.alpha = 0;
    frame.frame_info.layer_info.save_as_reference = save ? 1 : 0;

    clear_previous = background_seen && record.dispose_op == 1;
    // This is the frame's own rectangle, not the possibly larger `rect`: what an embedded frame
    // padded with zeros is already clear.
    previous = current;
  }
  return true;
}

}  // namespace extras
}  // namespace jxl
