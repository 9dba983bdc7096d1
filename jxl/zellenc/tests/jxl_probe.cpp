// zellenc_probe: reads a JPEG XL file back through libjxl's decoder alone, so the tests judge
// zellenc's output without any of our own decoding code.
//   zellenc_probe info FILE           JSON: basic info, colour, extra channels, frames, boxes
//   zellenc_probe pixels FILE OUT     the frames' interleaved colour (+alpha) samples, as stored
//                                     (orientation not applied): uint8 up to 8 bits, little-endian
//                                     uint16 up to 16, float32 for float images
//   zellenc_probe jpeg FILE OUT       the JPEG file rebuilt from its reconstruction data
#include <jxl/decode.h>
#include <jxl/decode_cxx.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool ReadFile(const char* path, std::vector<uint8_t>* bytes) {
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return false;
  uint8_t block[65536];
  size_t got;
  while ((got = fread(block, 1, sizeof block, f)) > 0) bytes->insert(bytes->end(), block, block + got);
  // fread returns 0 both at the end and on an error; ferror tells the two apart. On failure the
  // bytes read so far stay in the vector.
  const bool ok = !ferror(f);
  fclose(f);
  return ok;
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path, "wb");
  if (f == nullptr) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closes first, so the file is closed even after a short write, and counts a failed final flush
  // as an error.
  return fclose(f) == 0 && ok;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    // High half first: 0xA7 becomes a7.
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char esc[8];
      snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Returns 1 so that callers can report and leave with the exit status in one statement.
int Fail(const char* what) {
  fprintf(stderr, "zellenc_probe: %s\n", what);
  return 1;
}

// Collects JSON fragments while the decoder reports events and prints them only after it succeeds,
// so a failing file yields no partial JSON.
int Info(const std::vector<uint8_t>& file) {
  JxlDecoderPtr dec = JxlDecoderMake(nullptr);
  if (JXL_DEC_SUCCESS !=
      JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                               JXL_DEC_FRAME | JXL_DEC_BOX | JXL_DEC_BOX_COMPLETE)) {
    return Fail("subscribe");
  }
  JxlDecoderSetKeepOrientation(dec.get(), JXL_TRUE);
  JxlDecoderSetDecompressBoxes(dec.get(), JXL_TRUE);
  JxlDecoderSetInput(dec.get(), file.data(), file.size());
  JxlDecoderCloseInput(dec.get());
  JxlBasicInfo info = {};
  // The lists start with their opening bracket and the final printf adds the closing one; for
  // frames and boxes a size above 1 therefore means an element is present and a comma is needed.
  std::string color = "null", ecs = "[", frames = "[", boxes = "[";
  std::vector<uint8_t> box;
  std::string box_type, box_raw_type;
  bool in_box = false;
  // Ends the current box and appends it to the JSON. It runs on completion, before a new box and
  // after the loop; in_box makes the later calls do nothing.
  const auto finish_box = [&]() {
    if (!in_box) return;
    // The decoder returns the count of unused bytes at the buffer's end. This also holds after the
    // buffer has grown, because the end handed over is the vector's end.
    box.resize(box.size() - JxlDecoderReleaseBoxBuffer(dec.get()));
    if (boxes.size() > 1) boxes += ",";
    // Above 1 MiB the hex string stays empty and only the size is given.
    boxes += "{\"type\":" + JsonString(box_type) + ",\"raw_type\":" + JsonString(box_raw_type) +
             ",\"size\":" + std::to_string(box.size()) + ",\"hex\":\"" +
             (box.size() <= 1 << 20 ? Hex(box) : std::string()) + "\"}";
    in_box = false;
  };
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
    if (status == JXL_DEC_ERROR) return Fail("decoder error");
    if (status == JXL_DEC_NEED_MORE_INPUT) return Fail("truncated file");
    if (status == JXL_DEC_SUCCESS) break;
    if (status == JXL_DEC_BASIC_INFO) {
      if (JXL_DEC_SUCCESS != JxlDecoderGetBasicInfo(dec.get(), &info)) return Fail("basic info");
      for (uint32_t i = 0; i < info.num_extra_channels; ++i) {
        JxlExtraChannelInfo ec;
        if (JXL_DEC_SUCCESS != JxlDecoderGetExtraChannelInfo(dec.get(), i, &ec)) return Fail("ec");
        // name_length leaves out the terminating NUL that the decoder writes, so the buffer has
        // one byte more and is cut back afterwards.
        std::string name(ec.name_length + 1, '\0');
        if (ec.name_length) JxlDecoderGetExtraChannelName(dec.get(), i, name.data(), name.size());
        name.resize(ec.name_length);
        if (i) ecs += ",";
        ecs += "{\"type\":" + std::to_string(ec.type) + ",\"bits\":" +
               std::to_string(ec.bits_per_sample) + ",\"premultiplied\":" +
               std::to_string(ec.alpha_premultiplied) + ",\"name\":" + JsonString(name) + "}";
      }
    } else if (status == JXL_DEC_COLOR_ENCODING) {
      JxlColorEncoding ce;
      // Fails when the profile cannot be expressed as enumerated values, as with an arbitrary ICC
      // profile; the raw ICC bytes are then printed instead.
      if (JXL_DEC_SUCCESS == JxlDecoderGetColorAsEncodedProfile(dec.get(), JXL_COLOR_PROFILE_TARGET_ORIGINAL, &ce)) {
        color = "{\"color_space\":" + std::to_string(ce.color_space) + ",\"white_point\":" +
                std::to_string(ce.white_point) + ",\"primaries\":" + std::to_string(ce.primaries) +
                ",\"transfer\":" + std::to_string(ce.transfer_function) + ",\"intent\":" +
                std::to_string(ce.rendering_intent) + "}";
      } else {
        size_t icc_size = 0;
        JxlDecoderGetICCProfileSize(dec.get(), JXL_COLOR_PROFILE_TARGET_ORIGINAL, &icc_size);
        std::vector<uint8_t> icc(icc_size);
        JxlDecoderGetColorAsICCProfile(dec.get(), JXL_COLOR_PROFILE_TARGET_ORIGINAL, icc.data(),
                                       icc.size());
        color = "{\"icc\":\"" + Hex(icc) + "\"}";
      }
    } else if (status == JXL_DEC_FRAME) {
      JxlFrameHeader header;
      if (JXL_DEC_SUCCESS != JxlDecoderGetFrameHeader(dec.get(), &header)) return Fail("frame");
      std::string name(header.name_length + 1, '\0');
      JxlDecoderGetFrameName(dec.get(), name.data(), name.size());
      name.resize(header.name_length);
      if (frames.size() > 1) frames += ",";
      frames += "{\"name\":" + JsonString(name) + ",\"duration\":" +
                std::to_string(header.duration) + ",\"is_last\":" + std::to_string(header.is_last) + "}";
    } else if (status == JXL_DEC_BOX) {
      finish_box();
      JxlBoxType type, raw;
      // For a Brotli-compressed box the raw type is brob, and the second call gives the type of
      // its contents; for other boxes the two are equal.
      JxlDecoderGetBoxType(dec.get(), raw, JXL_FALSE);
      JxlDecoderGetBoxType(dec.get(), type, JXL_TRUE);
      box_type.assign(type, 4);
      box_raw_type.assign(raw, 4);
      box.assign(65536, 0);
      JxlDecoderSetBoxBuffer(dec.get(), box.data(), box.size());
      in_box = true;
    } else if (status == JXL_DEC_BOX_NEED_MORE_OUTPUT) {
      // Released before the resize, which may move the storage. With 65536 bytes full, filled is
      // 65536, the vector grows to 131072 and writing goes on at offset 65536.
      const size_t filled = box.size() - JxlDecoderReleaseBoxBuffer(dec.get());
      box.resize(box.size() * 2);
      JxlDecoderSetBoxBuffer(dec.get(), box.data() + filled, box.size() - filled);
    } else if (status == JXL_DEC_BOX_COMPLETE) {
      finish_box();
    }
  }
  finish_box();
  // The signature box is 12 bytes long: its length field, 0 0 0 12, is followed by the type, which
  // starts with J.
  const bool container = file.size() >= 12 && file[0] == 0 && file[3] == 12 && file[4] == 'J';
  printf("{\"xsize\":%u,\"ysize\":%u,\"bits\":%u,\"exponent_bits\":%u,\"color_channels\":%u,"
         "\"extra_channels\":%u,\"alpha_bits\":%u,\"alpha_premultiplied\":%d,\"orientation\":%d,"
         "\"animation\":%d,\"uses_original_profile\":%d,\"intensity_target\":%g,"
         "\"container\":%s,\"color\":%s,\"ec\":%s],\"frames\":%s],\"boxes\":%s]}\n",
         info.xsize, info.ysize, info.bits_per_sample, info.exponent_bits_per_sample,
         info.num_color_channels, info.num_extra_channels, info.alpha_bits,
         info.alpha_premultiplied, info.orientation, info.have_animation,
         info.uses_original_profile, info.intensity_target, container ? "true" : "false",
         color.c_str(), ecs.c_str(), frames.c_str(), boxes.c_str());
  return 0;
}

// Appends the frames one after another without any header, so a reader needs the size and type
// from info mode.
int Pixels(const std::vector<uint8_t>& file, const char* out_path) {
  JxlDecoderPtr dec = JxlDecoderMake(nullptr);
  if (JXL_DEC_SUCCESS != JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE)) {
    return Fail("subscribe");
  }
  JxlDecoderSetKeepOrientation(dec.get(), JXL_TRUE);
  JxlDecoderSetInput(dec.get(), file.data(), file.size());
  JxlDecoderCloseInput(dec.get());
  JxlBasicInfo info = {};
  JxlPixelFormat format = {};
  std::vector<uint8_t> all, frame;
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
    if (status == JXL_DEC_ERROR) return Fail("decoder error");
    if (status == JXL_DEC_NEED_MORE_INPUT) return Fail("truncated file");
    if (status == JXL_DEC_SUCCESS) break;
    if (status == JXL_DEC_BASIC_INFO) {
      JxlDecoderGetBasicInfo(dec.get(), &info);
      // Alpha is the only extra channel put into the output.
      format.num_channels = info.num_color_channels + (info.alpha_bits ? 1 : 0);
      // Any exponent bits choose float32, including 16-bit half floats; integers of 10 bits become
      // uint16.
      format.data_type = info.exponent_bits_per_sample ? JXL_TYPE_FLOAT
                         : info.bits_per_sample <= 8   ? JXL_TYPE_UINT8
                                                       : JXL_TYPE_UINT16;
      format.endianness = JXL_LITTLE_ENDIAN;
    } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      size_t size = 0;
      if (JXL_DEC_SUCCESS != JxlDecoderImageOutBufferSize(dec.get(), &format, &size)) return Fail("size");
      frame.assign(size, 0);
      if (JXL_DEC_SUCCESS != JxlDecoderSetImageOutBuffer(dec.get(), &format, frame.data(), size)) {
        return Fail("out buffer");
      }
      // Integer samples come back in the codestream's own range (10 bits as 0..1023).
      if (format.data_type != JXL_TYPE_FLOAT) {
        JxlBitDepth depth = {JXL_BIT_DEPTH_FROM_CODESTREAM, 0, 0};
        JxlDecoderSetImageOutBitDepth(dec.get(), &depth);
      }
    } else if (status == JXL_DEC_FULL_IMAGE) {
      all.insert(all.end(), frame.begin(), frame.end());
    }
  }
  // Written only once decoding has succeeded, so a decoding error leaves the output file
  // untouched.
  return WriteFile(out_path, all) ? 0 : Fail("write");
}

int Jpeg(const std::vector<uint8_t>& file, const char* out_path) {
  JxlDecoderPtr dec = JxlDecoderMake(nullptr);
  // The full-image event marks the point where the rebuilt JPEG is complete.
  if (JXL_DEC_SUCCESS != JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_JPEG_RECONSTRUCTION | JXL_DEC_FULL_IMAGE)) {
    return Fail("subscribe");
  }
  JxlDecoderSetInput(dec.get(), file.data(), file.size());
  JxlDecoderCloseInput(dec.get());
  std::vector<uint8_t> jpeg;
  bool reconstructing = false;
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
    if (status == JXL_DEC_ERROR) return Fail("decoder error");
    if (status == JXL_DEC_NEED_MORE_INPUT) return Fail("truncated file");
    if (status == JXL_DEC_SUCCESS) break;
    if (status == JXL_DEC_JPEG_RECONSTRUCTION) {
      reconstructing = true;
      jpeg.assign(1 << 16, 0);
      // Giving a JPEG buffer makes the decoder write the original file into it in place of pixels.
      JxlDecoderSetJPEGBuffer(dec.get(), jpeg.data(), jpeg.size());
    } else if (status == JXL_DEC_JPEG_NEED_MORE_OUTPUT) {
      // Same growth as for boxes: 65536 used bytes become the start of a 131072-byte buffer and
      // output continues behind them.
      const size_t used = jpeg.size() - JxlDecoderReleaseJPEGBuffer(dec.get());
      jpeg.resize(jpeg.size() * 2);
      JxlDecoderSetJPEGBuffer(dec.get(), jpeg.data() + used, jpeg.size() - used);
    } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      // Pixels are requested only when no JPEG buffer was set, which means the file has nothing to
      // rebuild from.
      return Fail("no JPEG reconstruction data");
    } else if (status == JXL_DEC_FULL_IMAGE) {
      if (!reconstructing) return Fail("no JPEG reconstruction data");
      // Cuts the unused tail, or the JPEG would end in padding zeros.
      jpeg.resize(jpeg.size() - JxlDecoderReleaseJPEGBuffer(dec.get()));
      break;
    }
  }
  if (!reconstructing) return Fail("no JPEG reconstruction data");
  return WriteFile(out_path, jpeg) ? 0 : Fail("write");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: zellenc_probe info|pixels|jpeg FILE [OUT]");
  std::vector<uint8_t> file;
  if (!ReadFile(argv[2], &file)) return Fail("cannot read input");
  const std::string mode = argv[1];
  if (mode == "info") return Info(file);
  // Info needs no output path and has returned by now; the other modes do.
  if (argc < 4) return Fail("missing OUT");
  if (mode == "pixels") return Pixels(file, argv[3]);
  if (mode == "jpeg") return Jpeg(file, argv[3]);
  return Fail("unknown mode");
}
