// The encode and decode drivers: one library context each, configured, run, its results copied
// into the run record and released before returning.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "common/checked_size.h"
#include "common/output_file.h"
#include "common/standard_output.h"
#include "gainpair/gainpair_input.h"

namespace {

// Both library contexts live in a unique_ptr whose deleter calls the matching release function, so
// every early return below frees them. encode() loads the inputs, configures and runs an encoder,
// copies the stream into ultraHdrImage, and has a second context probe that copy before it is
// written. decode() takes ultraHdrImage from a file or from the preceding encode, and copies the
// pixels into decodedImage. Whatever the library returns belongs to its context, so the copies
// must be made before the context is reset.
struct EncoderRelease {
  void operator()(uhdr_codec_private_t* codec) const { uhdr_release_encoder(codec); }
};
struct DecoderRelease {
  void operator()(uhdr_codec_private_t* codec) const { uhdr_release_decoder(codec); }
};
using Encoder = std::unique_ptr<uhdr_codec_private_t, EncoderRelease>;
using Decoder = std::unique_ptr<uhdr_codec_private_t, DecoderRelease>;

// The name the library's header gives an error code, for a message that still says something
// when the library leaves its detail text empty.
std::string ErrorName(uhdr_codec_err_t code) {
  switch (code) {
    case UHDR_CODEC_OK: return "UHDR_CODEC_OK";
    case UHDR_CODEC_ERROR: return "UHDR_CODEC_ERROR";
    case UHDR_CODEC_UNKNOWN_ERROR: return "UHDR_CODEC_UNKNOWN_ERROR";
    case UHDR_CODEC_INVALID_PARAM: return "UHDR_CODEC_INVALID_PARAM";
    case UHDR_CODEC_MEM_ERROR: return "UHDR_CODEC_MEM_ERROR";
    case UHDR_CODEC_INVALID_OPERATION: return "UHDR_CODEC_INVALID_OPERATION";
    case UHDR_CODEC_UNSUPPORTED_FEATURE: return "UHDR_CODEC_UNSUPPORTED_FEATURE";
    // A code without a name here still reaches the message as its number.
    default: return "error code " + std::to_string(EnumValue(code));
  }
}

// True when the library refused `step` (a lower-case phrase such as "encoding"). The refusal is
// always worded as the step and the error code, since the library often gives no detail or only
// a bare number; a detail it does give follows on its own line, unchanged.
bool Refused(const uhdr_error_info_t& status, const char* step) {
  if (status.error_code == UHDR_CODEC_OK) return false;
  std::cerr << step << " failed: " << ErrorName(status.error_code) << std::endl;
  if (status.has_detail) {
    // The detail is a fixed-size array, so strnlen bounds the read even when the text fills it
    // with no terminator.
    std::cerr << std::string(status.detail, strnlen(status.detail, sizeof status.detail))
              << std::endl;
  }
  return true;
}

// The container the output name asks for: the text after the last '.' of the whole path, lower
// case; -1 when there is none or it names no container (the library's default then applies).
int OutputCodec(const char* path) {
  // The search covers directories too: "out.d/photo" gives "d/photo", which matches no container
  // and yields -1, while "a.b.JPG" gives "jpg".
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return -1;
  std::string extension(dot + 1);
  // tolower is undefined for negative values other than EOF, so a char above 127 must pass through
  // unsigned char first.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "heic" || extension == "heif") return UHDR_CODEC_HEIF;
  if (extension == "avif") return UHDR_CODEC_AVIF;
  if (extension == "jpeg" || extension == "jpg") return UHDR_CODEC_JPG;
  return -1;
}

// The steps short-circuit, so nothing is written after a failed open. The result of Close counts
// as well: a file that fails to close is reported as not written.
bool WriteOutput(const char* path, const void* data, size_t size) {
  lumra::OutputFile out;
  if (!out.Open(path) || !out.Write(data, size) || !out.Close()) {
    std::cerr << "unable to write to file : " << path << std::endl;
    return false;
  }
  return true;
}

// The encoded result read back as the decoder will read it: its gain-map metadata must keep the
// decoder's rules, or the file would be written only for every reader to refuse it. The probe
// parses the headers and metadata without decoding pixels.
bool EncodedMetadataIsValid(uhdr_compressed_image* encoded) {
  Decoder decoder(uhdr_create_decoder());
  if (!decoder) {
    std::cerr << "failed to create the ultra hdr decoder" << std::endl;
    return false;
  }
  // The order matters: the probe parses the image set just before it, and the metadata can be
  // fetched only after the probe has succeeded.
  if (Refused(uhdr_dec_set_image(decoder.get(), encoded), "setting the encoded result") ||
      Refused(uhdr_dec_probe(decoder.get()), "probing the encoded result")) {
    return false;
  }
  // The pointer refers to data held by the decoder, so it is used only while that context is
  // alive.
  const uhdr_gainmap_metadata* metadata = uhdr_dec_get_gainmap_metadata(decoder.get());
  if (metadata == nullptr) {
    std::cerr << "the encoded result holds no gain-map metadata" << std::endl;
    return false;
  }
  const std::string fault = GainMapMetadataFault(*metadata);
  if (!fault.empty()) {
    std::cerr << "the encoded gain-map metadata is invalid: " << fault << std::endl;
    return false;
  }
  return true;
}

// A raw input's record and the loader that fills it, both chosen by the input's format; a null
// loader for a format the input cannot have.
struct RawInput {
  // Both members default to null, so the empty record returned for an unsupported format can be
  // recognised by its null loader.
  uhdr_raw_image* image = nullptr;
  bool (GainpairInput::*load)() = nullptr;
};

// The image pointer aims into the run record, at the member that goes with the chosen loader.
// encode() therefore runs the loader first and later hands the same pointer to the library. A
// format meant for the other intent, such as 12bppYCbCr420 here, gives the empty record.
RawInput HdrInput(GainpairInput& run) {
  switch (run.hdrFormat) {
    case UHDR_IMG_FMT_24bppYCbCrP010:
      return {&run.hdrP010, &GainpairInput::fillP010ImageHandle};
    case UHDR_IMG_FMT_32bppRGBA1010102:
      return {&run.hdrRgba1010102, &GainpairInput::fillRGBA1010102ImageHandle};
    case UHDR_IMG_FMT_64bppRGBAHalfFloat:
      return {&run.hdrRgbaF16, &GainpairInput::fillRGBAF16ImageHandle};
    default:
      return {};
  }
}

RawInput SdrInput(GainpairInput& run) {
  switch (run.sdrFormat) {
    case UHDR_IMG_FMT_12bppYCbCr420:
      return {&run.sdrYuv420, &GainpairInput::fillYuv420ImageHandle};
    case UHDR_IMG_FMT_32bppRGBA8888:
      return {&run.sdrRgba8888, &GainpairInput::fillRGBA8888ImageHandle};
    default:
      return {};
  }
}

// Loads the `intent` ("hdr" or "sdr") input at `path`; false after saying why.
bool LoadRawInput(GainpairInput& run, const RawInput& input, const char* path, const char* intent,
                  int format) {
  // This test has to come first, because calling through a null member pointer is undefined.
  if (input.load == nullptr) {
    std::cerr << " invalid " << intent << " intent color format " << format << std::endl;
    return false;
  }
  if (!(run.*input.load)()) {
    std::cerr << " failed to load file " << path << std::endl;
    return false;
  }
  return true;
}

}  // namespace

// Every input is loaded before the encoder exists, so a missing or malformed file ends the run
// without any library work. After that the settings go in, the encode runs, and the result is
// copied, checked and written, in that order. The first failure returns false after a message.
bool GainpairInput::encode() {
  // These stay empty when their path is null. The later calls that use hdr.image and sdr.image
  // repeat the same path tests, so a null image is never passed on.
  RawInput hdr, sdr;
  if (hdrRawPath != nullptr) {
    hdr = HdrInput(*this);
    if (!LoadRawInput(*this, hdr, hdrRawPath, "hdr", hdrFormat)) return false;
  }
  if (sdrRawPath != nullptr) {
    sdr = SdrInput(*this);
    if (!LoadRawInput(*this, sdr, sdrRawPath, "sdr", sdrFormat)) return false;
  }
  if (sdrJpegPath != nullptr && !fillSdrCompressedImageHandle()) {
    std::cerr << " failed to load file " << sdrJpegPath << std::endl;
    return false;
  }
  // A gain-map JPEG means nothing without its metadata, and the other way round.
  const bool withGainMap = gainMapJpegPath != nullptr && metadataPath != nullptr;
  if (withGainMap) {
    if (!fillGainMapCompressedImageHandle()) {
      std::cerr << " failed to load file " << gainMapJpegPath << std::endl;
      return false;
    }
    if (!fillGainMapMetadataDescriptor()) {
      std::cerr << " failed to read config file " << metadataPath << std::endl;
      return false;
    }
  }
  if (exifPath != nullptr && !fillExifMemoryBlock()) {
    std::cerr << " failed to load file " << exifPath << std::endl;
    return false;
  }

  Encoder encoder(uhdr_create_encoder());
  if (!encoder) {
    std::cerr << "failed to create the ultra hdr encoder" << std::endl;
    return false;
  }
  uhdr_codec_private_t* enc = encoder.get();
  if (hdrRawPath != nullptr &&
      Refused(uhdr_enc_set_raw_image(enc, hdr.image, UHDR_HDR_IMG), "setting the hdr raw image")) {
    return false;
  }
  if (sdrRawPath != nullptr &&
      Refused(uhdr_enc_set_raw_image(enc, sdr.image, UHDR_SDR_IMG), "setting the sdr raw image")) {
    return false;
  }
  // The JPEG's role depends on the gain map. With one supplied, the JPEG is the finished base
  // image that the map applies to; without one, it is the SDR rendition from which the library
  // works out a map.
  if (sdrJpegPath != nullptr &&
      Refused(uhdr_enc_set_compressed_image(enc, &sdrJpeg,
                                            withGainMap ? UHDR_BASE_IMG : UHDR_SDR_IMG),
              "setting the sdr jpeg")) {
    return false;
  }
  if (withGainMap && Refused(uhdr_enc_set_gainmap_image(enc, &gainMapJpeg, &gainMapMetadata),
                             "setting the gain-map jpeg")) {
    return false;
  }
  if (exifPath != nullptr &&
      Refused(uhdr_enc_set_exif_data(enc, &exifBlock), "setting the exif data")) {
    return false;
  }
  const int codec = OutputCodec(outputPath);
  // A codec of -1 skips the call, which leaves the library's default container in force.
  if (codec >= 0 && Refused(uhdr_enc_set_output_format(enc, static_cast<uhdr_codec_t>(codec)),
                            "setting the output format")) {
    return false;
  }
  // The chain stops at the first refusal, so just one setting is reported and the ones after it
  // are not attempted.
  if (Refused(uhdr_enc_set_quality(enc, baseQuality, UHDR_BASE_IMG), "setting the base quality") ||
      Refused(uhdr_enc_set_quality(enc, gainMapQuality, UHDR_GAIN_MAP_IMG),
              "setting the gain-map quality") ||
      Refused(uhdr_enc_set_using_multi_channel_gainmap(enc, multiChannel ? 1 : 0),
              "setting the multi-channel gain map") ||
      Refused(uhdr_enc_set_gainmap_scale_factor(enc, gainMapScale),
              "setting the gain-map scale factor") ||
      Refused(uhdr_enc_set_gainmap_gamma(enc, gainMapGamma), "setting the gain-map gamma") ||
      Refused(uhdr_enc_set_preset(enc, AsEnum<uhdr_enc_preset_t>(preset)), "setting the preset")) {
    return false;
  }
  // FLT_MIN and FLT_MAX together stand for no range given. Changing one bound is enough to send
  // both: a minBoost of 1.0 with maxBoost still FLT_MAX passes 1.0 and FLT_MAX.
  if ((minBoost != FLT_MIN || maxBoost != FLT_MAX) &&
      Refused(uhdr_enc_set_min_max_content_boost(enc, minBoost, maxBoost),
              "setting the content boost range")) {
    return false;
  }
  // Exactly -1.0 means no peak was given; other values go to the library, which may refuse them.
  if (targetPeakNits != -1.0f &&
      Refused(uhdr_enc_set_target_display_peak_brightness(enc, targetPeakNits),
              "setting the target display peak brightness")) {
    return false;
  }
  if (useGpu && Refused(uhdr_enable_gpu_acceleration(enc, 1), "enabling gpu acceleration")) {
    return false;
  }
  if (Refused(uhdr_encode(enc), "encoding")) return false;

  // The stream is owned by the encoder and disappears with it, hence the copy into the run record
  // below.
  const uhdr_compressed_image* stream = uhdr_get_encoded_stream(enc);
  if (stream == nullptr || stream->data == nullptr || stream->data_sz == 0) {
    std::cerr << "the encoder returned no encoded stream" << std::endl;
    return false;
  }
  // The record may hold a buffer from an earlier load or encode. free accepts null, so a first run
  // needs no special case.
  std::free(ultraHdrImage.data);
  ultraHdrImage.data = std::malloc(stream->data_sz);
  if (ultraHdrImage.data == nullptr) {
    std::cerr << "failed to allocate memory for the encoded stream" << std::endl;
    return false;
  }
  std::memcpy(ultraHdrImage.data, stream->data, stream->data_sz);
  ultraHdrImage.data_sz = ultraHdrImage.capacity = stream->data_sz;
  ultraHdrImage.cg = stream->cg;
  ultraHdrImage.ct = stream->ct;
  ultraHdrImage.range = stream->range;
  // The stream pointer is dead from here on; the check and the write use the copy.
  encoder.reset();

  // The check precedes the write, so a result with bad metadata never opens the output path.
  if (!EncodedMetadataIsValid(&ultraHdrImage)) return false;
  return WriteOutput(outputPath, ultraHdrImage.data, ultraHdrImage.data_sz);
}

// With mode 1 the image comes from a file; otherwise ultraHdrImage must already hold the result of
// encode().
bool GainpairInput::decode() {
  const bool decodeMode = mode == 1;
  if (decodeMode && !fillUhdrImageHandle()) {
    std::cerr << " failed to load file " << ultraHdrPath << std::endl;
    return false;
  }

  Decoder decoder(uhdr_create_decoder());
  if (!decoder) {
    std::cerr << "failed to create the ultra hdr decoder" << std::endl;
    return false;
  }
  uhdr_codec_private_t* dec = decoder.get();
  if (Refused(uhdr_dec_set_image(dec, &ultraHdrImage), "setting the ultra hdr image") ||
      Refused(uhdr_dec_set_out_color_transfer(dec, AsEnum<uhdr_color_transfer_t>(outTransfer)),
              "setting the output transfer") ||
      Refused(uhdr_dec_set_out_img_format(dec, AsEnum<uhdr_img_fmt_t>(outFormat)),
              "setting the output image format")) {
    return false;
  }
  if (useGpu && Refused(uhdr_enable_gpu_acceleration(dec, 1), "enabling gpu acceleration")) {
    return false;
  }
  if (Refused(uhdr_dec_probe(dec), "probing")) return false;

  // Metadata goes to a file only in decode mode. After an encode, metadataPath may name the file
  // that encode() read as input, and writing here would overwrite it.
  if (probeOnly || (decodeMode && metadataPath != nullptr)) {
    const uhdr_gainmap_metadata* metadata = uhdr_dec_get_gainmap_metadata(dec);
    if (metadata == nullptr) {
      std::cerr << "the decoder returned no gainmap metadata" << std::endl;
      return false;
    }
    // A probe-only run ends inside this branch, before any pixels are decoded.
    if (probeOnly) {
      std::cout << "Ultra HDR Image: Yes " << std::endl;
      std::cout << "GainMap Metadata: " << std::endl;
      writeGainMapMetadataToFile(metadata, std::cout);
      if (!lumra::StandardOutputWritten()) {
        std::cerr << "unable to write to standard output" << std::endl;
        return false;
      }
      return true;
    }
    lumra::OutputFile file;
    if (!file.Open(metadataPath)) {
      std::cerr << "failed to open gainmap metadata file: " << metadataPath << std::endl;
    } else {
      std::ostringstream text;
      writeGainMapMetadataToFile(metadata, text);
      const std::string bytes = text.str();
      // The write result is kept rather than tested at once, so that Close runs even after a
      // failed write.
      const bool written = file.Write(bytes.data(), bytes.size());
      if (!file.Close() || !written) {
        std::cerr << "unable to write to file : " << metadataPath << std::endl;
        return false;
      }
    }
  }

  if (Refused(uhdr_decode(dec), "decoding")) return false;
  const uhdr_raw_image* image = uhdr_get_decoded_image(dec);
  if (image == nullptr || image->planes[0] == nullptr) {
    std::cerr << "the decoder returned no decoded image" << std::endl;
    return false;
  }
  // Sizes come from the decoded file: every product is checked before a buffer is sized.
  const int format = EnumValue(image->fmt);
  const size_t bytesPerPixel = format == UHDR_IMG_FMT_64bppRGBAHalfFloat ? 8 : 4;
  const std::optional<size_t> rowBytes = lumra::CheckedMul(image->w, bytesPerPixel);
  const std::optional<size_t> total = lumra::CheckedMul(image->w, image->h, bytesPerPixel);
  // A zero total catches a width or height of zero. A stride below the width would make the row
  // copies read past the end of a source row.
  if (!rowBytes || !total || *total == 0 || image->stride[0] < image->w) {
    std::cerr << "the decoded image has an invalid size " << image->w << " x " << image->h
              << std::endl;
    return false;
  }
  std::free(decodedImage.planes[0]);
  // Clearing the record right after the free leaves no dangling pointer or old dimensions behind
  // if the allocation fails.
  decodedImage = uhdr_raw_image{};
  decodedImage.planes[0] = std::malloc(*total);
  if (decodedImage.planes[0] == nullptr) {
    std::cerr << "failed to allocate memory for the decoded image" << std::endl;
    return false;
  }
  decodedImage.fmt = image->fmt;
  decodedImage.cg = image->cg;
  decodedImage.ct = image->ct;
  decodedImage.range = image->range;
  decodedImage.w = image->w;
  decodedImage.h = image->h;
  // The copy is packed without padding, so its stride equals its width, whatever the source stride
  // was.
  decodedImage.stride[0] = image->w;
  const size_t sourceRow = static_cast<size_t>(image->stride[0]) * bytesPerPixel;
  const auto* source = static_cast<const unsigned char*>(image->planes[0]);
  auto* destination = static_cast<unsigned char*>(decodedImage.planes[0]);
  // Strides count pixels, and the source may pad its rows. For 3 x 2 pixels of 4 bytes with a
  // stride of 4, each pass copies 12 bytes; the second reads from offset 16 and writes at offset
  // 12, filling the 24 bytes allocated.
  for (size_t row = 0; row < image->h; ++row) {
    std::memcpy(destination + row * *rowBytes, source + row * sourceRow, *rowBytes);
  }
  decoder.reset();

  // After an encode the measurement works on decodedImage; nothing is written.
  if (!decodeMode) return true;
  // The file receives the packed pixels alone, with no header, so a reader must know the size and
  // format.
  return WriteOutput(outputPath, decodedImage.planes[0], *total);
}
