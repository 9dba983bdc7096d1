/*
 * Writes the frames as one four-dimensional NumPy float array and describes the image in JSON.
 * Encode builds the JSON tree through GenerateMetadata, appends the array header, then checks each
 * frame's size and layout before copying its pixels behind that header. The header is written
 * first and fixes the shape, so each frame has to match it exactly. A preview, if present, goes
 * through the same steps into a separate array with a frame count of 1.
 */
#include "jxl/extras/enc/npy.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/checked_size.h"

namespace jxl::extras {
namespace {

// A tiny JSON tree with its own indented writer (two spaces per level, no trailing newline).
class JSONField {
 public:
  virtual ~JSONField() = default;
  // The caller has already written the text before the value, so nothing is indented up front.
  // `indent` is the column of the enclosing line, where a closing bracket has to land.
  virtual void Write(std::ostream& out, uint32_t indent) const = 0;
};

class JSONValue : public JSONField {
 public:
  explicit JSONValue(std::string text) : text_(std::move(text)) {}  // already valid JSON
  void Write(std::ostream& out, uint32_t /*indent*/) const override { out << text_; }

 private:
  std::string text_;
};

class JSONArray : public JSONField {
 public:
  void Add(std::unique_ptr<JSONField> value) { values_.push_back(std::move(value)); }
  // The separator goes before each element but the first, so no trailing comma appears, which JSON
  // forbids. An empty array is written as [] on one line.
  void Write(std::ostream& out, uint32_t indent) const override {
    out << "[";
    for (size_t i = 0; i < values_.size(); ++i) {
      if (i > 0) out << ",";
      out << "\n" << std::string(indent + 2, ' ');
      values_[i]->Write(out, indent + 2);
    }
    if (!values_.empty()) out << "\n" << std::string(indent, ' ');
    out << "]";
  }

 private:
  std::vector<std::unique_ptr<JSONField>> values_;
};

class JSONDict : public JSONField {
 public:
  // Entries keep the order in which they were added, and a repeated key would be written twice.
  void Add(std::string key, std::unique_ptr<JSONField> value) {
    entries_.emplace_back(std::move(key), std::move(value));
  }
  void Write(std::ostream& out, uint32_t indent) const override {
    out << "{";
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (i > 0) out << ",";
      // Keys are our own fixed names, written as they are.
      out << "\n" << std::string(indent + 2, ' ') << "\"" << entries_[i].first << "\": ";
      entries_[i].second->Write(out, indent + 2);
    }
    if (!entries_.empty()) out << "\n" << std::string(indent, ' ');
    out << "}";
  }

 private:
  std::vector<std::pair<std::string, std::unique_ptr<JSONField>>> entries_;
};

std::string JSONStringLiteral(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Plain char may be signed; without this cast, bytes of 128 and above could be negative and
    // fall into the c < 32 branch.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 32) {
          char escaped[8];
          snprintf(escaped, sizeof(escaped), "\\u%04x", c);
          out += escaped;
        } else {
          out += ch;  // bytes of 128 and above pass unchanged (UTF-8 stays UTF-8)
        }
    }
  }
  return out + "\"";
}

// Prints six decimals, so 0.5 becomes 0.500000. Even the largest float takes fewer than 50
// characters in this form.
std::unique_ptr<JSONField> Float(float value) {
  char text[64];
  snprintf(text, sizeof(text), "%f", static_cast<double>(value));
  return std::make_unique<JSONValue>(text);
}

std::unique_ptr<JSONField> Integer(long long value) {
  return std::make_unique<JSONValue>(std::to_string(value));
}

std::unique_ptr<JSONField> Unsigned(unsigned long long value) {
  return std::make_unique<JSONValue>(std::to_string(value));
}

const char* ExtraChannelTypeName(JxlExtraChannelType type) {
  switch (type) {
    case JXL_CHANNEL_ALPHA: return "Alpha";
    case JXL_CHANNEL_DEPTH: return "Depth";
    case JXL_CHANNEL_SPOT_COLOR: return "SpotColor";
    case JXL_CHANNEL_SELECTION_MASK: return "SelectionMask";
    case JXL_CHANNEL_BLACK: return "Black";
    case JXL_CHANNEL_CFA: return "CFA";
    case JXL_CHANNEL_THERMAL: return "Thermal";
    default: return "UNKNOWN";
  }
}

// Builds the whole tree in memory, then replaces `bytes` with its text. It reads only
// descriptions, not pixels, so it can run before the frames are checked.
void GenerateMetadata(const PackedPixelFile& ppf, std::vector<uint8_t>* bytes) {
  const JxlBasicInfo& info = ppf.info;
  JSONDict root;

  auto frames = std::make_unique<JSONArray>();
  for (const PackedFrame& frame : ppf.frames) {
    auto entry = std::make_unique<JSONDict>();
    if (info.have_animation) {
      // Durations are counted in ticks: 5 ticks at 100 / 1 ticks per second give 5 * 1 / 100 =
      // 0.05 seconds.
      const float seconds = static_cast<float>(frame.frame_info.duration) *
                            static_cast<float>(info.animation.tps_denominator) /
                            static_cast<float>(info.animation.tps_numerator);
      entry->Add("duration", Float(seconds));
    }
    entry->Add("name", std::make_unique<JSONValue>(JSONStringLiteral(frame.name)));
    if (info.animation.have_timecodes) entry->Add("timecode", Unsigned(frame.frame_info.timecode));
    frames->Add(std::move(entry));
  }
  root.Add("frames", std::move(frames));
  root.Add("intensity_target", Float(info.intensity_target));
  root.Add("min_nits", Float(info.min_nits));
  root.Add("relative_to_max_display", Integer(info.relative_to_max_display));
  root.Add("linear_below", Float(info.linear_below));
  // The empty object only signals that a preview exists.
  if (info.have_preview) root.Add("preview", std::make_unique<JSONDict>());

  // The two depth lists start with the colour channels and so are one entry longer than the type
  // list: 8-bit RGB with 8-bit alpha gives types ["Alpha"] and bits [8, 8]. Entry i of the types
  // belongs to entry i + 1 of the others.
  auto types = std::make_unique<JSONArray>();
  auto bits = std::make_unique<JSONArray>();
  auto exp_bits = std::make_unique<JSONArray>();
  bits->Add(Unsigned(info.bits_per_sample));
  exp_bits->Add(Unsigned(info.exponent_bits_per_sample));
  for (const auto& entry : ppf.extra_channels_info) {
    const char* type_name = ExtraChannelTypeName(entry.ec_info.type);
    types->Add(std::make_unique<JSONValue>(JSONStringLiteral(type_name)));
    bits->Add(Unsigned(entry.ec_info.bits_per_sample));
    exp_bits->Add(Unsigned(entry.ec_info.exponent_bits_per_sample));
  }
  root.Add("extra_channel_type", std::move(types));
  root.Add("bits_per_sample", std::move(bits));
  root.Add("exp_bits_per_sample", std::move(exp_bits));

  std::ostringstream out;
  root.Write(out, 0);
  const std::string text = out.str();
  bytes->assign(text.begin(), text.end());
}

// Version 1.0 header; the text is not padded (readers take any length).
void WriteNPYHeader(uint64_t xsize, uint64_t ysize, uint32_t channels, uint64_t frames,
                    std::vector<uint8_t>* bytes) {
  // The shape runs from slowest to fastest index (frames, rows, columns, channels), matching the
  // order in which the pixels are appended. The header is added at the end of `bytes`, so the
  // buffer should be empty beforehand.
  const std::string text = "{'descr': '<f4', 'fortran_order': False, 'shape': (" +
                           std::to_string(frames) + ", " + std::to_string(ysize) + ", " +
                           std::to_string(xsize) + ", " + std::to_string(channels) + "), }\n";
  static constexpr uint8_t kMagic[] = {0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0};
  bytes->insert(bytes->end(), std::begin(kMagic), std::end(kMagic));
  // The length is two bytes, low byte first. One 3x2 RGB frame has a 66-byte text, stored as 66,
  // 0. Four numbers of at most 20 digits keep the text far below 65536.
  bytes->push_back(static_cast<uint8_t>(text.size() & 0xFF));
  bytes->push_back(static_cast<uint8_t>(text.size() >> 8));
  bytes->insert(bytes->end(), text.begin(), text.end());
}

// Copies one pixel with all its interleaved samples. With a stride of 120 and a pixel stride of
// 12, pixel x = 2, y = 1 starts at 120 + 24 = 144 and takes bytes 144 to 155. Nothing is appended
// when the range check fails.
bool AppendPixel(const PackedImage& image, uint64_t x, uint64_t y, std::vector<uint8_t>* bytes) {
  const uint64_t offset = y * image.stride + x * image.pixel_stride;
  if (!lumra::RangeFits(offset, image.pixel_stride, image.pixels_size)) return false;
  const uint8_t* p = static_cast<const uint8_t*>(image.pixels()) + offset;
  bytes->insert(bytes->end(), p, p + image.pixel_stride);
  return true;
}

// Colour samples, then one sample of each extra channel, pixel by pixel.
bool WriteFrameToNPYArray(uint64_t xsize, uint64_t ysize, const PackedFrame& frame,
                          std::vector<uint8_t>* bytes) {
  // Going pixel by pixel leaves out padding at the end of rows. The same x and y index every
  // image, so HasSize must have passed first. On failure, pixels already appended remain.
  for (uint64_t y = 0; y < ysize; ++y) {
    for (uint64_t x = 0; x < xsize; ++x) {
      if (!AppendPixel(frame.color, x, y, bytes)) return false;
      for (const PackedImage& ec : frame.extra_channels) {
        if (!AppendPixel(ec, x, y, bytes)) return false;
      }
    }
  }
  return true;
}

// The array is declared '<f4': samples must already be little-endian floats.
bool IsFloatLE(const PackedImage& image, uint32_t channels) {
  // Only an explicit big-endian mark is refused; native order is accepted too, which presumes a
  // little-endian host.
  return image.format.num_channels == channels && image.format.data_type == JXL_TYPE_FLOAT &&
         image.format.endianness != JXL_BIG_ENDIAN;
}

// Extra channels must be separate one-sample images, as many as the header counted; with three
// colour channels and one alpha the last dimension is 4.
bool HasLayout(const PackedFrame& frame, uint32_t color_channels, size_t extra_channels) {
  if (!IsFloatLE(frame.color, color_channels)) return false;
  if (frame.extra_channels.size() != extra_channels) return false;
  for (const PackedImage& ec : frame.extra_channels) {
    if (!IsFloatLE(ec, 1)) return false;
  }
  return true;
}

bool HasSize(const PackedFrame& frame, uint64_t xsize, uint64_t ysize) {
  if (frame.color.xsize != xsize || frame.color.ysize != ysize) return false;
  for (const PackedImage& ec : frame.extra_channels) {
    if (ec.xsize != xsize || ec.ysize != ysize) return false;
  }
  return true;
}

class NumPyEncoder : public Encoder {
 public:
  std::vector<JxlPixelFormat> AcceptedFormats() const override {
    return {{1, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN, 0}, {3, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN, 0}};
  }
  bool AcceptsCmyk() const override { return true; }

  // The output may be partly filled on failure: metadata and array header are stored before the
  // first frame is checked.
  Status Encode(const PackedPixelFile& ppf, EncodedImage* encoded_image,
                ThreadPool* /*pool*/) const override {
    const JxlBasicInfo& info = ppf.info;
    JXL_RETURN_IF_ERROR(VerifyBasicInfo(info));
    GenerateMetadata(ppf, &encoded_image->metadata);

    const size_t num_extra = ppf.extra_channels_info.size();
    encoded_image->bitstreams.emplace_back();
    // This reference stays valid only while no further entry is added to bitstreams.
    std::vector<uint8_t>& array = encoded_image->bitstreams.back();
    WriteNPYHeader(info.xsize, info.ysize, info.num_color_channels + num_extra,
                   ppf.frames.size(), &array);
    for (const PackedFrame& frame : ppf.frames) {
      if (!HasSize(frame, info.xsize, info.ysize)) return JXL_FAILURE("frame size");
      // The header promises this many float samples per pixel; anything else would corrupt it.
      if (!HasLayout(frame, info.num_color_channels, num_extra)) return JXL_FAILURE("layout");
      if (!WriteFrameToNPYArray(info.xsize, info.ysize, frame, &array)) {
        return JXL_FAILURE("pixel outside buffer");
      }
    }

    if (!ppf.preview_frame) return OkStatus();
    const PackedFrame& preview = *ppf.preview_frame;
    WriteNPYHeader(info.preview.xsize, info.preview.ysize, info.num_color_channels, 1,
                   &encoded_image->preview_bitstream);
    if (!HasSize(preview, info.preview.xsize, info.preview.ysize)) {
      return JXL_FAILURE("preview size");
    }
    // The preview header counts colour channels only, so a preview that carries extra channels is
    // refused.
    if (!HasLayout(preview, info.num_color_channels, 0)) return JXL_FAILURE("preview layout");
    if (!WriteFrameToNPYArray(info.preview.xsize, info.preview.ysize, preview,
                              &encoded_image->preview_bitstream)) {
      return JXL_FAILURE("pixel outside buffer");
    }
    return OkStatus();
  }
};

}  // namespace

std::unique_ptr<Encoder> GetNumPyEncoder() { return std::make_unique<NumPyEncoder>(); }

}  // namespace jxl::extras
