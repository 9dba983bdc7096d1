/*
 * Writes packed images as the netpbm family of files: a text header followed by raw samples.
 * BasePNMEncoder::Encode validates the input, then drives two virtual hooks, one for the colour
 * image of each frame and one for each extra channel of each frame. The integer writer and the
 * float writer send both kinds through a static EncodeImage, while the PAM writer weaves the extra
 * channels into the frame file and leaves the second hook without output. The factories at the end
 * differ in the class they create and in the pixel formats it accepts.
 */
#include "jxl/extras/enc/pnm.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace jxl::extras {
namespace {

// Bounds a single formatted piece and also the whole PAM header, which grows by one line per extra
// channel.
constexpr size_t kMaxHeaderSize = 2000;

// Big endian is the default because binary PGM, PPM and PAM store 16-bit samples high byte first;
// PFM names its order in the header and so passes both.
constexpr JxlPixelFormat Format(uint32_t channels, JxlDataType type,
                                JxlEndianness endianness = JXL_BIG_ENDIAN) {
  return JxlPixelFormat{channels, type, endianness, 0};
}

// Largest sample value of a depth: 8 gives 255, 10 gives 1023, 16 gives 65535. The remainder keeps
// the shift count below 32, since shifting a 32-bit value by its full width is undefined.
uint32_t MaxVal(size_t bits) { return (1u << (bits % 32)) - 1; }

// The shared frame loop: one file per frame and, except for PAM, one grey file per extra channel
// per frame.
class BasePNMEncoder : public Encoder {
 public:
  Status Encode(const PackedPixelFile& ppf, EncodedImage* encoded_image,
                ThreadPool* /*pool*/) const override {
    // The extra-channel loop indexes frame.extra_channels by the file-wide list, so the file has
    // to be checked as a whole before it starts.
    JXL_RETURN_IF_ERROR(ppf.Validate());
    JXL_RETURN_IF_ERROR(VerifyBasicInfo(ppf.info));
    encoded_image->icc = ppf.icc;
    encoded_image->bitstreams.clear();
    encoded_image->bitstreams.reserve(ppf.frames.size());
    for (const PackedFrame& frame : ppf.frames) {
      JXL_RETURN_IF_ERROR(VerifyPackedImage(frame.color, ppf.info));
      encoded_image->bitstreams.emplace_back();
      JXL_RETURN_IF_ERROR(EncodeFrame(ppf, frame, &encoded_image->bitstreams.back()));
    }
    // Results are grouped by channel first and frame second: 2 channels and 3 frames add 2 lists
    // of 3 entries.
    for (size_t i = 0; i < ppf.extra_channels_info.size(); ++i) {
      const JxlExtraChannelInfo& ec_info = ppf.extra_channels_info[i].ec_info;
      encoded_image->extra_channel_bitstreams.emplace_back();
      auto& ec_bitstreams = encoded_image->extra_channel_bitstreams.back();
      for (const PackedFrame& frame : ppf.frames) {
        ec_bitstreams.emplace_back();
        JXL_RETURN_IF_ERROR(EncodeExtraChannel(frame.extra_channels[i], ec_info,
                                               &ec_bitstreams.back()));
      }
    }
    return OkStatus();
  }

  // Both hooks fill an empty buffer that Encode has just appended; a failing status stops the
  // whole encode.
  virtual Status EncodeFrame(const PackedPixelFile& ppf, const PackedFrame& frame,
                             std::vector<uint8_t>* bytes) const = 0;
  virtual Status EncodeExtraChannel(const PackedImage& image, const JxlExtraChannelInfo& ec_info,
                                    std::vector<uint8_t>* bytes) const = 0;

 protected:
  // An extra-channel file must be a grey image whose samples are as wide as its header says.
  Status VerifyExtraChannel(const PackedImage& image, const JxlExtraChannelInfo& ec_info) const {
    JxlPixelFormat format = image.format;
    if (format.num_channels != 1) return JXL_FAILURE("extra channel not grey");
    // Writers copy pixels_size bytes in one go or step by stride, so padding at row ends would end
    // up in the file.
    if (image.pixels() == nullptr || image.stride != image.xsize * image.pixel_stride ||
        image.pixels_size != image.ysize * image.stride) {
      return JXL_FAILURE("extra channel rows not packed");
    }
    // Checked as the single-channel twin of what this writer takes for colour.
    bool accepted = false;
    // Compares sample type and byte order but not the channel count, so a PPM writer, which lists
    // only three-channel formats, still takes a grey extra channel. Byte order is ignored for
    // 8-bit samples, where it has no meaning.
    for (const JxlPixelFormat& f : AcceptedFormats()) {
      if (f.data_type == format.data_type &&
          (f.data_type == JXL_TYPE_UINT8 || f.endianness == format.endianness)) {
        accepted = true;
      }
    }
    if (!accepted) return JXL_FAILURE("extra channel format");
    return VerifyBitDepth(format.data_type, ec_info.bits_per_sample,
                          ec_info.exponent_bits_per_sample);
  }
};

// Formats a header; false when it does not fit the header buffer.
template <typename... Args>
bool FormatHeader(std::string* header, const char* format, Args... args) {
  char buffer[kMaxHeaderSize];
  const int length = snprintf(buffer, sizeof(buffer), format, args...);
  // snprintf returns the length the full text would need, so a value at or above the buffer size
  // means the text was cut.
  if (length < 0 || static_cast<size_t>(length) >= sizeof(buffer)) return false;
  header->assign(buffer, length);
  return true;
}

// Serves PGM, PPM and the mixed PNM writer: the accepted formats passed in tell them apart, and
// the magic number follows each image's channel count.
class PNMEncoder : public BasePNMEncoder {
 public:
  explicit PNMEncoder(std::vector<JxlPixelFormat> accepted) : accepted_(std::move(accepted)) {}

  std::vector<JxlPixelFormat> AcceptedFormats() const override { return accepted_; }

  static Status EncodeImage(const PackedImage& image, size_t bits_per_sample,
                            std::vector<uint8_t>* bytes) {
    std::string header;
    // A grey image of 3 x 2 at 8 bits gets P5, 3 2 and 255 on three lines.
    if (!FormatHeader(&header, "P%c\n%llu %llu\n%u\n", image.format.num_channels == 1 ? '5' : '6',
                      static_cast<unsigned long long>(image.xsize),
                      static_cast<unsigned long long>(image.ysize), MaxVal(bits_per_sample))) {
      return JXL_FAILURE("header");
    }
    bytes->resize(header.size() + image.pixels_size);
    memcpy(bytes->data(), header.data(), header.size());
    // Samples go out byte for byte, with no swap or scaling, which relies on the accepted formats
    // being big endian.
    memcpy(bytes->data() + header.size(), image.pixels(), image.pixels_size);
    return OkStatus();
  }

  Status EncodeFrame(const PackedPixelFile& ppf, const PackedFrame& frame,
                     std::vector<uint8_t>* bytes) const override {
    return EncodeImage(frame.color, ppf.info.bits_per_sample, bytes);
  }

  Status EncodeExtraChannel(const PackedImage& image, const JxlExtraChannelInfo& ec_info,
                            std::vector<uint8_t>* bytes) const override {
    // The maxval comes from the channel's own depth, so the samples must be of matching width.
    JXL_RETURN_IF_ERROR(VerifyExtraChannel(image, ec_info));
    return EncodeImage(image, ec_info.bits_per_sample, bytes);
  }

 private:
  std::vector<JxlPixelFormat> accepted_;
};

// Both byte orders are accepted, since the sign of the scale line tells a reader which one
// follows: -1.0 for little endian, 1.0 for big.
class PFMEncoder : public BasePNMEncoder {
 public:
  std::vector<JxlPixelFormat> AcceptedFormats() const override {
    return {Format(1, JXL_TYPE_FLOAT, JXL_BIG_ENDIAN), Format(1, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN),
            Format(3, JXL_TYPE_FLOAT, JXL_BIG_ENDIAN),
            Format(3, JXL_TYPE_FLOAT, JXL_LITTLE_ENDIAN)};
  }

  // PFM stores rows bottom to top.
  static Status EncodeImage(const PackedImage& image, std::vector<uint8_t>* bytes) {
    std::string header;
    if (!FormatHeader(&header, "P%c\n%llu %llu\n%.1f\n", image.format.num_channels == 1 ? 'f' : 'F',
                      static_cast<unsigned long long>(image.xsize),
                      static_cast<unsigned long long>(image.ysize),
                      image.format.endianness == JXL_LITTLE_ENDIAN ? -1.0 : 1.0)) {
      return JXL_FAILURE("header");
    }
    bytes->resize(header.size() + image.pixels_size);
    memcpy(bytes->data(), header.data(), header.size());
    const uint8_t* in = static_cast<const uint8_t*>(image.pixels());
    uint8_t* out = bytes->data() + header.size();
    for (size_t y = 0; y < image.ysize; ++y) {
      // Of 3 rows, row 0 lands at offset 2 * stride and row 2 at offset 0; the bytes within a row
      // keep their order.
      memcpy(out + (image.ysize - 1 - y) * image.stride, in + y * image.stride, image.stride);
    }
    return OkStatus();
  }

  Status EncodeFrame(const PackedPixelFile& /*ppf*/, const PackedFrame& frame,
                     std::vector<uint8_t>* bytes) const override {
    return EncodeImage(frame.color, bytes);
  }

  Status EncodeExtraChannel(const PackedImage& image, const JxlExtraChannelInfo& ec_info,
                            std::vector<uint8_t>* bytes) const override {
    JXL_RETURN_IF_ERROR(VerifyExtraChannel(image, ec_info));
    return EncodeImage(image, bytes);
  }
};

const char* PamColorTupleType(uint32_t channels) {
  switch (channels) {
    case 1:
      return "GRAYSCALE";
    case 2:
      return "GRAYSCALE_ALPHA";
    case 3:
      return "RGB";
    // Reached by 4 channels, the largest count AcceptedFormats lists.
    default:
      return "RGB_ALPHA";
  }
}

const char* PamExtraChannelTupleType(JxlExtraChannelType type) {
  switch (type) {
    case JXL_CHANNEL_ALPHA:
      return "Alpha";
    case JXL_CHANNEL_DEPTH:
      return "Depth";
    case JXL_CHANNEL_SPOT_COLOR:
      return "SpotColor";
    case JXL_CHANNEL_SELECTION_MASK:
      return "SelectionMask";
    case JXL_CHANNEL_BLACK:
      return "Black";
    case JXL_CHANNEL_CFA:
      return "CFA";
    case JXL_CHANNEL_THERMAL:
      return "Thermal";
    case JXL_CHANNEL_UNKNOWN:
      return "Unknown";
    case JXL_CHANNEL_OPTIONAL:
      return "Optional";
    default:
      return "UNKNOWN";
  }
}

// Puts colour and extra channels into one file, pixel by pixel. One MAXVAL and one sample width
// cover the whole file, so EncodeFrame insists that the extra channels match the colour image in
// size, type, byte order and depth before it writes anything.
class PAMEncoder : public BasePNMEncoder {
 public:
  std::vector<JxlPixelFormat> AcceptedFormats() const override {
    std::vector<JxlPixelFormat> formats;
    for (uint32_t channels = 1; channels <= 4; ++channels) {
      formats.push_back(Format(channels, JXL_TYPE_UINT8));
      formats.push_back(Format(channels, JXL_TYPE_UINT16));
    }
    return formats;
  }
  bool AcceptsCmyk() const override { return true; }

  Status EncodeFrame(const PackedPixelFile& ppf, const PackedFrame& frame,
                     std::vector<uint8_t>* bytes) const override {
    const PackedImage& color = frame.color;
    const JxlBasicInfo& info = ppf.info;
    // The two lists are used side by side, one supplying header lines and the other samples, so
    // their lengths must agree.
    if (frame.extra_channels.size() != ppf.extra_channels_info.size()) {
      return JXL_FAILURE("extra channel count");
    }
    for (const PackedImage& ec : frame.extra_channels) {
      if (ec.xsize != color.xsize || ec.ysize != color.ysize ||
          ec.format.data_type != color.format.data_type ||
          ec.format.endianness != color.format.endianness || ec.format.num_channels != 1 ||
          ec.stride != ec.xsize * ec.pixel_stride || ec.pixels_size != ec.ysize * ec.stride) {
        return JXL_FAILURE("extra channel image does not match");
      }
    }
    if (info.alpha_bits != 0 && info.alpha_bits != info.bits_per_sample) {
      return JXL_FAILURE("alpha depth");
    }
    for (const auto& entry : ppf.extra_channels_info) {
      if (entry.ec_info.bits_per_sample != info.bits_per_sample) {
        return JXL_FAILURE("extra channel depth");
      }
    }

    std::string header;
    std::string piece;
    // DEPTH counts the samples interleaved per pixel: RGB with two extra channels gives 5.
    if (!FormatHeader(&header, "P7\nWIDTH %llu\nHEIGHT %llu\nDEPTH %u\nMAXVAL %u\nTUPLTYPE %s\n",
                      static_cast<unsigned long long>(color.xsize),
                      static_cast<unsigned long long>(color.ysize),
                      static_cast<unsigned>(color.format.num_channels +
                                            ppf.extra_channels_info.size()),
                      MaxVal(info.bits_per_sample), PamColorTupleType(color.format.num_channels))) {
      return JXL_FAILURE("header");
    }
    // One further TUPLTYPE line per extra channel, in the order their samples follow the colour.
    for (const auto& entry : ppf.extra_channels_info) {
      if (!FormatHeader(&piece, "TUPLTYPE %s\n", PamExtraChannelTupleType(entry.ec_info.type))) {
        return JXL_FAILURE("header");
      }
      header += piece;
    }
    header += "ENDHDR\n";
    // Each piece fitted its buffer, but the joined header has to be bounded separately.
    if (header.size() >= kMaxHeaderSize) return JXL_FAILURE("header too long");

    size_t total = header.size() + color.pixels_size;
    for (const PackedImage& ec : frame.extra_channels) total += ec.pixels_size;
    bytes->resize(total);
    memcpy(bytes->data(), header.data(), header.size());
    uint8_t* out = bytes->data() + header.size();
    // Without extra channels the colour rows already have the file's layout.
    if (frame.extra_channels.empty()) {
      memcpy(out, color.pixels(), color.pixels_size);
      return OkStatus();
    }
    JXL_RETURN_IF_ERROR(PackedImage::ValidateDataType(color.format.data_type));
    const size_t sample_size = PackedImage::BitsPerChannel(color.format.data_type) / 8;
    const uint8_t* in = static_cast<const uint8_t*>(color.pixels());
    std::vector<const uint8_t*> ec_in;
    for (const PackedImage& ec : frame.extra_channels) {
      ec_in.push_back(static_cast<const uint8_t*>(ec.pixels()));
    }
    const size_t pixels = color.xsize * color.ysize;
    // For 8-bit RGB with a depth channel each pass writes 4 bytes: R, G, B and depth. With 16-bit
    // samples it writes 8.
    for (size_t i = 0; i < pixels; ++i) {
      memcpy(out, in, color.pixel_stride);
      out += color.pixel_stride;
      in += color.pixel_stride;
      // Taken by reference, so that advancing ec moves the stored cursor of that channel.
      for (const uint8_t*& ec : ec_in) {
        memcpy(out, ec, sample_size);
        out += sample_size;
        ec += sample_size;
      }
    }
    return OkStatus();
  }

  // The base loop still appends one entry per frame, so callers see empty buffers here.
  Status EncodeExtraChannel(const PackedImage& /*image*/, const JxlExtraChannelInfo& /*ec_info*/,
                            std::vector<uint8_t>* /*bytes*/) const override {
    return OkStatus();  // carried inside the frame file
  }
};

const std::vector<JxlPixelFormat> kPGMFormats = {Format(1, JXL_TYPE_UINT8),
                                                 Format(1, JXL_TYPE_UINT16)};
const std::vector<JxlPixelFormat> kPPMFormats = {Format(3, JXL_TYPE_UINT8),
                                                 Format(3, JXL_TYPE_UINT16)};

std::vector<JxlPixelFormat> PNMFormats() {
  std::vector<JxlPixelFormat> formats = kPPMFormats;
  formats.insert(formats.end(), kPGMFormats.begin(), kPGMFormats.end());
  return formats;
}

}  // namespace

std::unique_ptr<Encoder> GetPNMEncoder() { return std::make_unique<PNMEncoder>(PNMFormats()); }
std::unique_ptr<Encoder> GetPPMEncoder() { return std::make_unique<PNMEncoder>(kPPMFormats); }
std::unique_ptr<Encoder> GetPGMEncoder() { return std::make_unique<PNMEncoder>(kPGMFormats); }
std::unique_ptr<Encoder> GetPFMEncoder() { return std::make_unique<PFMEncoder>(); }
std::unique_ptr<Encoder> GetPAMEncoder() { return std::make_unique<PAMEncoder>(); }

}  // namespace jxl::extras
