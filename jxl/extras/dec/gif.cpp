// GIF input: giflib decodes the whole file, then the images are composited the way GIF players
// do, on an RGBA canvas of the logical screen, and each becomes one JPEG XL frame.
#include "jxl/extras/dec/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace jxl {
namespace extras {
namespace {

constexpr JxlPixelFormat kCanvasFormat{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
constexpr JxlPixelFormat kFrameFormat{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
constexpr JxlPixelFormat kAlphaFormat{1, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};

struct MemoryInput {
  const uint8_t* data;
  size_t remaining;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int requested) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(requested, 0)), input->remaining);
  if (n == 0) return 0;  // an empty input may have no buffer at all
  memcpy(out, input->data, n);
  input->data += n;
  input->remaining -= n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

struct Rgba {
  uint8_t r, g, b, a;
};

struct Rect {
  int64_t x0 = 0, y0 = 0, width = 0, height = 0;
  bool empty() const { return width == 0 || height == 0; }
  int64_t x1() const { return x0 + width; }
  int64_t y1() const { return y0 + height; }
};

Rect BoundingBox(const Rect& a, const Rect& b) {
  Rect box;
  box.x0 = std::min(a.x0, b.x0);
  box.y0 = std::min(a.y0, b.y0);
  box.width = std::max(a.x1(), b.x1()) - box.x0;
  box.height = std::max(a.y1(), b.y1()) - box.y0;
  return box;
}

uint8_t* PixelAt(PackedImage& image, int64_t x, int64_t y) {
  return static_cast<uint8_t*>(image.pixels()) + y * image.stride + x * image.pixel_stride;
}

void FillRect(PackedImage& canvas, const Rect& rect, const Rgba& color) {
  for (int64_t y = rect.y0; y < rect.y1(); ++y) {
    for (int64_t x = rect.x0; x < rect.x1(); ++x) memcpy(PixelAt(canvas, x, y), &color, 4);
  }
}

// Writes one alpha value; the frame's alpha image appears with the first value below 255.
Status StoreAlpha(PackedFrame* frame, int64_t x, int64_t y, uint8_t alpha) {
  if (frame->extra_channels.empty()) {
    if (alpha == 255) return true;
    JXL_ASSIGN_OR_RETURN(PackedImage image,
                         PackedImage::Create(frame->color.xsize, frame->color.ysize, kAlphaFormat));
    memset(image.pixels(), 255, image.pixels_size);
    frame->extra_channels.push_back(std::move(image));
  }
  *PixelAt(frame->extra_channels[0], x, y) = alpha;
  return true;
}

// Paints an image's opaque pixels onto the canvas.
Status PaintImage(const SavedImage& image, const ColorMapObject& map, int transparent,
                  PackedImage* canvas) {
  const GifImageDesc& desc = image.ImageDesc;
  for (int64_t y = 0; y < desc.Height; ++y) {
    for (int64_t x = 0; x < desc.Width; ++x) {
      const int index = image.RasterBits[y * desc.Width + x];
      if (index >= map.ColorCount) return JXL_FAILURE("GIF: colour index out of range");
      if (index == transparent) continue;
      const GifColorType& c = map.Colors[index];
      const Rgba rgba{c.Red, c.Green, c.Blue, 255};
      memcpy(PixelAt(*canvas, desc.Left + x, desc.Top + y), &rgba, 4);
    }
  }
  return true;
}

// The frame's pixels taken from the composited canvas over its rectangle.
Status FillFromCanvas(PackedImage& canvas, const Rect& rect, PackedFrame* frame) {
  for (int64_t y = 0; y < rect.height; ++y) {
    for (int64_t x = 0; x < rect.width; ++x) {
      const uint8_t* in = PixelAt(canvas, rect.x0 + x, rect.y0 + y);
      memcpy(PixelAt(frame->color, x, y), in, 3);
      JXL_RETURN_IF_ERROR(StoreAlpha(frame, x, y, in[3]));
    }
  }
  return true;
}

// The frame's pixels decoded from the image alone.
Status FillFromRaster(const SavedImage& image, const ColorMapObject& map, int transparent,
                      PackedFrame* frame) {
  const GifImageDesc& desc = image.ImageDesc;
  for (int64_t y = 0; y < desc.Height; ++y) {
    for (int64_t x = 0; x < desc.Width; ++x) {
      const int index = image.RasterBits[y * desc.Width + x];
      if (index >= map.ColorCount) return JXL_FAILURE("GIF: colour index out of range");
      uint8_t* out = PixelAt(frame->color, x, y);
      if (index == transparent) {
        out[0] = out[1] = out[2] = 0;
        JXL_RETURN_IF_ERROR(StoreAlpha(frame, x, y, 0));
      } else {
        const GifColorType& c = map.Colors[index];
        out[0] = c.Red;
        out[1] = c.Green;
        out[2] = c.Blue;
        JXL_RETURN_IF_ERROR(StoreAlpha(frame, x, y, 255));
      }
    }
  }
  return true;
}

// giflib's DGifSlurp allocates each image's raster from its descriptor before it reads a byte of
// the image's data. So a first pass walks the records with giflib itself, the way DGifSlurp does
// but skipping the raster data, and checks every descriptor before any raster exists: against the
// limits, and against what the rest of the file can hold (an LZW code takes at least one bit and
// stands for at most 4096 pixels). What giflib refuses is left to DGifSlurp to report.
constexpr uint64_t kMaxPixelsPerDataByte = 8 * 4096;

Status CheckImageDescriptors(Span<const uint8_t> bytes, const SizeConstraints* constraints) {
  MemoryInput input{bytes.data(), bytes.size()};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, ReadFromMemory, &error));
  if (gif == nullptr) return true;
  const SizeConstraints defaults;
  const SizeConstraints& limits = constraints != nullptr ? *constraints : defaults;
  uint64_t total_pixels = 0;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return true;
    GifByteType* block = nullptr;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif.get()) != GIF_OK) return true;
      const uint64_t width = static_cast<uint64_t>(std::max(gif->Image.Width, 0));
      const uint64_t height = static_cast<uint64_t>(std::max(gif->Image.Height, 0));
      const uint64_t pixels = width * height;
      if (width > limits.max_xsize || height > limits.max_ysize || pixels > limits.max_pixels) {
        return JXL_FAILURE("GIF: image size outside the limits");
      }
      if (pixels > uint64_t{input.remaining} * kMaxPixelsPerDataByte) {
        return JXL_FAILURE("GIF: image larger than the rest of the file can hold");
      }
      total_pixels += pixels;
      if (constraints != nullptr && total_pixels > constraints->max_pixels) {
        return JXL_FAILURE("GIF: too many pixels");
      }
      int code_size = 0;
      if (DGifGetCode(gif.get(), &code_size, &block) != GIF_OK) return true;
      while (block != nullptr) {
        if (DGifGetCodeNext(gif.get(), &block) != GIF_OK) return true;
      }
    } else if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) return true;
      // DGifSlurp asks for a next block even after an empty first one, and so does this walk.
      do {
        if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) return true;
      } while (block != nullptr);
    } else {
      return true;  // the trailer
    }
  }
}

Status CheckSizes(const GifFileType& gif, const SizeConstraints* constraints) {
  if (!VerifyDimensions(constraints, gif.SWidth, gif.SHeight)) {
    return JXL_FAILURE("GIF: screen size outside the limits");
  }
  const SizeConstraints defaults;
  const SizeConstraints& limits = constraints != nullptr ? *constraints : defaults;
  uint64_t total_pixels = uint64_t(gif.SWidth) * uint64_t(gif.SHeight);
  for (int i = 0; i < gif.ImageCount; ++i) {
    const GifImageDesc& desc = gif.SavedImages[i].ImageDesc;
    if (desc.Width <= 0 || desc.Height <= 0 || uint64_t(desc.Width) > limits.max_xsize ||
        uint64_t(desc.Height) > limits.max_ysize) {
      return JXL_FAILURE("GIF: image size outside the limits");
    }
    const uint64_t pixels = uint64_t(desc.Width) * uint64_t(desc.Height);
    if (pixels > limits.max_pixels || __builtin_add_overflow(total_pixels, pixels, &total_pixels)) {
      return JXL_FAILURE("GIF: too many pixels");
    }
    if (constraints != nullptr && total_pixels > constraints->max_pixels) {
      return JXL_FAILURE("GIF: too many pixels");
    }
    if (gif.SColorMap == nullptr && gif.SavedImages[i].ImageDesc.ColorMap == nullptr) {
      return JXL_FAILURE("GIF: image without colour map");
    }
  }
  return true;
}

class GifCompositor {
 public:
  GifCompositor(const GifFileType& gif, PackedPixelFile* ppf) : gif_(gif), ppf_(ppf) {
    screen_ = Rect{0, 0, gif.SWidth, gif.SHeight};
    animated_ = gif.ImageCount > 1;
    background_ = Rgba{0, 0, 0, 0};
    const ColorMapObject* global = gif.SColorMap;
    if (global != nullptr && gif.SBackGroundColor >= 0 &&
        gif.SBackGroundColor < global->ColorCount) {
      const GifColorType& c = global->Colors[gif.SBackGroundColor];
      background_ = Rgba{c.Red, c.Green, c.Blue, 0};  // background is transparent
    }
  }

  Status Run() {
    for (int i = 0; i < gif_.ImageCount; ++i) JXL_RETURN_IF_ERROR(AddImage(i));
    return true;
  }

 private:
  Status AddImage(int index);
  Status EnsureCanvas();

  const GifFileType& gif_;
  PackedPixelFile* ppf_;
  Rect screen_;
  bool animated_ = false;
  Rgba background_;
  std::optional<PackedImage> canvas_;
  Rect restore_;            // last image disposed to background, empty otherwise
  bool no_reference_ = true;  // the previous frame was not saved for blending
};

// Only animations read the canvas, and it is made only once the first image has passed its
// checks (an animation must start with a full image), so a tiny file declaring a huge screen
// costs nothing.
Status GifCompositor::EnsureCanvas() {
  if (canvas_) return true;
  JXL_ASSIGN_OR_RETURN(canvas_, PackedImage::Create(screen_.width, screen_.height, kCanvasFormat));
  FillRect(*canvas_, screen_, background_);
  return true;
}

Status GifCompositor::AddImage(int index) {
  const SavedImage& image = gif_.SavedImages[index];
  const GifImageDesc& desc = image.ImageDesc;
  const Rect image_rect{desc.Left, desc.Top, desc.Width, desc.Height};
  Rect frame_rect = image_rect;
  bool merged = false;
  if (!restore_.empty()) {
    frame_rect = BoundingBox(restore_, image_rect);
    merged = true;
    restore_ = Rect();
  }
  if (image_rect.x0 < 0 || image_rect.y0 < 0 || image_rect.x1() > screen_.width ||
      image_rect.y1() > screen_.height) {
    return JXL_FAILURE("GIF: image outside the screen");
  }
  JXL_ASSIGN_OR_RETURN(PackedFrame frame,
                       PackedFrame::Create(frame_rect.width, frame_rect.height, kFrameFormat));
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif_.SColorMap;
  if (map == nullptr) return JXL_FAILURE("GIF: image without colour map");
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  DGifSavedExtensionToGCB(const_cast<GifFileType*>(&gif_), index, &gcb);

  const bool full = frame_rect.x0 == 0 && frame_rect.y0 == 0 &&
                    frame_rect.width == screen_.width && frame_rect.height == screen_.height;
  bool from_canvas = merged;
  JxlLayerInfo& layer = frame.frame_info.layer_info;
  if (animated_) {
    frame.frame_info.duration = gcb.DelayTime;
    layer.have_crop = full ? JXL_FALSE : JXL_TRUE;
    layer.crop_x0 = static_cast<int32_t>(frame_rect.x0);
    layer.crop_y0 = static_cast<int32_t>(frame_rect.y0);
    layer.xsize = static_cast<uint32_t>(frame_rect.width);
    layer.ysize = static_cast<uint32_t>(frame_rect.height);
    layer.blend_info.alpha = 0;
    layer.blend_info.clamp = JXL_TRUE;
    if (no_reference_) {
      layer.blend_info.blendmode = JXL_BLEND_REPLACE;
      layer.blend_info.source = 0;
      from_canvas = true;
      if (!full) {
        fprintf(stderr, "GIF with dispose-to-0 is not supported for non-full or blended frames\n");
        return JXL_FAILURE("GIF: partial frame after dispose-to-0");
      }
    } else {
      layer.blend_info.source = 1;
      layer.blend_info.blendmode = merged ? JXL_BLEND_REPLACE : JXL_BLEND_BLEND;
    }
    switch (gcb.DisposalMode) {
      case DISPOSE_DO_NOT:
      case DISPOSE_BACKGROUND:
        layer.save_as_reference = 1;
        no_reference_ = false;
        break;
      case DISPOSE_PREVIOUS:
        layer.save_as_reference = 0;
        break;
      default:
        layer.save_as_reference = 0;
        no_reference_ = true;
        break;
    }
  } else if (!full) {
    // A still image smaller than the screen is a layer at its place on the canvas.
    layer.have_crop = JXL_TRUE;
    layer.crop_x0 = static_cast<int32_t>(frame_rect.x0);
    layer.crop_y0 = static_cast<int32_t>(frame_rect.y0);
    layer.xsize = static_cast<uint32_t>(frame_rect.width);
    layer.ysize = static_cast<uint32_t>(frame_rect.height);
    layer.blend_info.blendmode = JXL_BLEND_REPLACE;
  }

  std::optional<PackedImage> working;
  if (animated_) {
    JXL_RETURN_IF_ERROR(EnsureCanvas());
    JXL_ASSIGN_OR_RETURN(working, canvas_->Copy());
    JXL_RETURN_IF_ERROR(PaintImage(image, *map, gcb.TransparentColor, &*working));
  }
  if (from_canvas) {
    JXL_RETURN_IF_ERROR(FillFromCanvas(*working, frame_rect, &frame));
  } else {
    JXL_RETURN_IF_ERROR(FillFromRaster(image, *map, gcb.TransparentColor, &frame));
  }
  if (!frame.extra_channels.empty()) ppf_->info.alpha_bits = 8;
  ppf_->frames.push_back(std::move(frame));

  if (animated_) {
    switch (gcb.DisposalMode) {
      case DISPOSE_DO_NOT:
        canvas_ = std::move(working);
        break;
      case DISPOSE_BACKGROUND:
        // Only the disposed image's area returns to background; the rest stays as shown.
        FillRect(*canvas_, image_rect, background_);
        restore_ = image_rect;
        break;
      case DISPOSE_PREVIOUS:
        break;
      default:
        FillRect(*canvas_, screen_, background_);
        break;
    }
  }
  return true;
}

// Once one frame has alpha, every frame needs an alpha image.
Status AddOpaqueAlphaWhereMissing(PackedPixelFile* ppf) {
  const bool any_alpha =
      std::any_of(ppf->frames.begin(), ppf->frames.end(),
                  [](const PackedFrame& frame) { return !frame.extra_channels.empty(); });
  if (!any_alpha) return true;
  for (PackedFrame& frame : ppf->frames) {
    if (!frame.extra_channels.empty()) continue;
    JXL_ASSIGN_OR_RETURN(PackedImage alpha,
                         PackedImage::Create(frame.color.xsize, frame.color.ysize, kAlphaFormat));
    memset(alpha.pixels(), 255, alpha.pixels_size);
    frame.extra_channels.push_back(std::move(alpha));
  }
  return true;
}

Status DecodeGif(Span<const uint8_t> bytes, const ColorHints& color_hints, PackedPixelFile* ppf,
                 const SizeConstraints* constraints) {
  MemoryInput input{bytes.data(), bytes.size()};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, ReadFromMemory, &error));
  if (gif == nullptr) return JXL_FAILURE("GIF: not a GIF file");
  JXL_RETURN_IF_ERROR(CheckImageDescriptors(bytes, constraints));
  // This giflib refuses a well-formed file that ends without any image; such a file is valid and
  // simply has no frames.
  if (DGifSlurp(gif.get()) != GIF_OK &&
      !(gif->ImageCount == 0 && gif->Error == D_GIF_ERR_NO_IMAG_DSCR)) {
    return JXL_FAILURE("GIF: cannot decode");
  }
  JXL_RETURN_IF_ERROR(CheckSizes(*gif, constraints));

  if (gif->ImageCount > 1) {
    ppf->info.have_animation = JXL_TRUE;
    ppf->info.animation.tps_numerator = 100;
    ppf->info.animation.tps_denominator = 1;
  }
  ppf->frames.clear();
  ppf->frames.reserve(gif->ImageCount);
  ppf->info.xsize = gif->SWidth;
  ppf->info.ysize = gif->SHeight;
  ppf->info.bits_per_sample = 8;
  ppf->info.exponent_bits_per_sample = 0;
  ppf->info.alpha_bits = 0;
  ppf->info.alpha_exponent_bits = 0;
  JXL_RETURN_IF_ERROR(ApplyColorHints(color_hints, /*color_already_set=*/false,
                                      /*is_gray=*/false, ppf));
  ppf->info.num_color_channels = 3;

  JXL_RETURN_IF_ERROR(GifCompositor(*gif, ppf).Run());
  return AddOpaqueAlphaWhereMissing(ppf);
}

}  // namespace

bool CanDecodeGIF() { return true; }

Status DecodeImageGIF(Span<const uint8_t> bytes, const ColorHints& color_hints,
                      PackedPixelFile* ppf, const SizeConstraints* constraints) {
  try {
    return DecodeGif(bytes, color_hints, ppf, constraints);
  } catch (const std::bad_alloc&) {
    return JXL_FAILURE("GIF: out of memory");
  }
}

}  // namespace extras
}  // namespace jxl
