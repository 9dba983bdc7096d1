/*
 * Reads one YUV4MPEG2 frame per y4mRead call into an avifImage. The first call opens the stream
 * and parses its header into a y4mReadState; later calls take that state back from the caller and
 * go straight to the next frame line. Each frame then passes through the same checks, plane
 * allocation, row reading and clamping. The state owns the file opened by name, so whoever holds
 * the state decides when it closes: a unique_ptr during the call, the caller between calls. The
 * file position is part of that state, so the calls must follow one another in stream order.
 */
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "avif/io/y4m.h"

// Everything a later call needs to read the next frame of the same stream.
struct y4mReadState {
  // Zero means that the header gave no usable value; y4mRead refuses the stream in that case.
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;
  bool hasAlpha = false;
  avifPixelFormat format = AVIF_PIXEL_FORMAT_NONE;
  avifRange range = AVIF_RANGE_LIMITED;
  avifChromaSamplePosition chromaSamplePosition = AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN;
  avifSourceTiming timing = {0, 0};
  FILE* file = nullptr;
  bool ownsFile = false;  // false for standard input, which is never closed
  std::string displayName;

  // Both y4mReadStateDestroy and the unique_ptr in y4mRead rely on this to close the file.
  ~y4mReadState() {
    if (ownsFile && file != nullptr) fclose(file);
  }
};

namespace {

// A header or frame-header line holds at most this many bytes, newline included; the buffer keeps
// one more for the terminator.
constexpr size_t kMaxLineBytes = 2047;
// The trailing space is part of the magic, so the header tokens start right after it.
constexpr std::string_view kStreamMagic = "YUV4MPEG2 ";
constexpr std::string_view kFrameMagic = "FRAME";
// C, F and X tokens longer than this are refused.
constexpr size_t kMaxTokenLength = 31;
// Small enough for both uint32_t and a 32-bit int, which the size message in y4mRead casts to.
constexpr uint64_t kMaxHeaderNumber = 2147483647;

struct StreamFormat {
  std::string_view tag;
  avifPixelFormat format;
  uint32_t depth;
  bool hasAlpha;
  avifChromaSamplePosition chromaSamplePosition;
};

// Tags include the leading C and are compared whole, so "C420" does not match "C420p10" and the
// order of entries has no effect. A new depth also has to be admitted by the depth check in
// y4mRead.
constexpr StreamFormat kStreamFormats[] = {
    {"C420jpeg", AVIF_PIXEL_FORMAT_YUV420, 8, false, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN},
    {"C420mpeg2", AVIF_PIXEL_FORMAT_YUV420, 8, false, AVIF_CHROMA_SAMPLE_POSITION_VERTICAL},
    {"C420paldv", AVIF_PIXEL_FORMAT_YUV420, 8, false, AVIF_CHROMA_SAMPLE_POSITION_COLOCATED},
    {"C420", AVIF_PIXEL_FORMAT_YUV420, 8, false, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN},
    {"C422", AVIF_PIXEL_FORMAT_YUV422, 8, false, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN},
    {"C444", AVIF_PIXEL_FORMAT_YUV444, 8, false, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN},
    {"C444alpha", AVIF_PIXEL_FORMAT_YUV444, 8, true, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN},
    {"Cmono", AVIF_PIXEL_FORMAT_YUV400, 8, false, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN},
    {"C420p10", AVIF_PIXEL_FORMAT_YUV420, 10, false, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN},
    {"C422p10", AVIF_PIXEL_FORMAT_YUV422, 10, false, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN},
    {"C444p10", AVIF_PIXEL_FORMAT_YUV444, 10, false, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN},
    {"Cmono10", AVIF_PIXEL_FORMAT_YUV400, 10, false, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN},
    {"C420p12", AVIF_PIXEL_FORMAT_YUV420, 12, false, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN},
    {"C422p12", AVIF_PIXEL_FORMAT_YUV422, 12, false, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN},
    {"C444p12", AVIF_PIXEL_FORMAT_YUV444, 12, false, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN},
    {"Cmono12", AVIF_PIXEL_FORMAT_YUV400, 12, false, AVIF_CHROMA_SAMPLE_POSITION_UNKNOWN},
};

// Decimal digits only, at most kMaxHeaderNumber; nothing on overflow or without digits.
std::optional<uint32_t> ParseHeaderNumber(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // No overflow is possible here: the value was at most kMaxHeaderNumber before this digit, and
    // ten times that fits easily in 64 bits.
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > kMaxHeaderNumber) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// Width and height: the leading digits of the token's value; unknown (0) without digits or when
// the value is too large.
uint32_t ParseDimension(std::string_view value) {
  size_t digits = 0;
  while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9') ++digits;
  // "640abc" gives 640, while "abc" and "9999999999" both give 0, which y4mRead later rejects as
  // missing information.
  return ParseHeaderNumber(value.substr(0, digits)).value_or(0);
}

// Reads one line byte by byte into `line` (kMaxLineBytes + 1 bytes). Returns its length with the
// newline, or nothing when the line is too long or cannot be read.
std::optional<size_t> ReadLine(FILE* file, char* line, const char* displayName) {
  // The newline can sit at index 2046 at the latest, so the terminator lands at 2047, the last
  // byte of the buffer. Reading byte by byte also leaves the file exactly at the first byte after
  // the line, where plane data may begin.
  for (size_t length = 0; length < kMaxLineBytes; ++length) {
    const int c = fgetc(file);
    if (c == EOF) {
      fprintf(stderr, "Failed to read line: %s\n", displayName);
      return std::nullopt;
    }
    // Bytes are stored as they come, so the returned length and not the terminator marks the end
    // of the line.
    line[length] = static_cast<char>(c);
    if (c == '\n') {
      line[length + 1] = '\0';
      return length + 1;
    }
  }
  return std::nullopt;
}

// Parses the header tokens after the magic into `state` (whose defaults are already set).
bool ParseHeader(std::string_view tokens, y4mReadState* state) {
  // Each pass cuts off one token. The newline counts as a separator too, so the last token does
  // not carry it, and repeated spaces give empty tokens that are skipped. When W, H, F or C
  // appears twice, the later one wins.
  while (!tokens.empty()) {
    const size_t end = tokens.find_first_of(" \n");
    const std::string_view token = tokens.substr(0, end);
    tokens = end == std::string_view::npos ? std::string_view() : tokens.substr(end + 1);
    if (token.empty()) continue;

    const char kind = token[0];
    if ((kind == 'C' || kind == 'F' || kind == 'X') && token.size() > kMaxTokenLength) {
      fprintf(stderr, "Bad y4m header: %s\n", state->displayName.c_str());
      return false;
    }
    // A string_view into the line has no terminator after the token, which %s needs.
    const std::string text(token);  // for messages
    switch (kind) {
      case 'W':
        state->width = ParseDimension(token.substr(1));
        break;
      case 'H':
        state->height = ParseDimension(token.substr(1));
        break;
      // The value is numerator:denominator. "F30000:1001" sets timescale 30000 and duration 1001;
      // a missing colon or a zero on either side fails the whole header.
      case 'F': {
        const size_t colon = token.find(':');
        const std::optional<uint32_t> num =
            colon == std::string_view::npos ? std::nullopt : ParseHeaderNumber(token.substr(1, colon - 1));
        const std::optional<uint32_t> den =
            colon == std::string_view::npos ? std::nullopt : ParseHeaderNumber(token.substr(colon + 1));
        if (!num || !den || *num == 0 || *den == 0) {
          fprintf(stderr, "Unsupported framerate: %s\n", text.c_str());
          return false;
        }
        state->timing.timescale = *num;
        state->timing.duration = *den;
        break;
      }
      case 'C': {
        const StreamFormat* found = nullptr;
        for (const StreamFormat& format : kStreamFormats) {
          if (format.tag == token) found = &format;
        }
        if (found == nullptr) {
          fprintf(stderr, "Unsupported y4m pixel format: %s\n", text.c_str());
          return false;
        }
        // The four properties are set together, so a repeated C token leaves nothing behind from
        // the earlier one.
        state->format = found->format;
        state->depth = found->depth;
        state->hasAlpha = found->hasAlpha;
        state->chromaSamplePosition = found->chromaSamplePosition;
        break;
      }
      case 'X':
        // Other X tokens are ignored, and without this one the range stays limited.
        if (token == "XCOLORRANGE=FULL") state->range = AVIF_RANGE_FULL;
        break;
      default:
        break;  // interlacing, aspect ratio and others do not change the samples
    }
  }
  return true;
}

// Reads every plane row by row; 16-bit samples are little endian in the stream.
bool ReadPlanes(FILE* file, avifImage* image, bool hasAlpha, const char* displayName) {
  // Samples deeper than 8 bits take two bytes each, so a 10-bit row of 640 samples is 1280 bytes.
  const size_t bytesPerSample = image->depth > 8 ? 2 : 1;
  const int planeCount = image->yuvFormat == AVIF_PIXEL_FORMAT_YUV400 ? 1 : 3;
  // One index walks Y, U, V and then alpha, the order in which the planes are read from the
  // stream. Monochrome skips U and V but can still reach alpha.
  for (int plane = 0; plane < AVIF_PLANE_COUNT_YUV + 1; ++plane) {
    if (plane >= planeCount && plane != AVIF_CHAN_A) continue;
    if (plane == AVIF_CHAN_A && !hasAlpha) continue;
    // Width and height come from the plane and not from the image, because subsampled chroma
    // planes are smaller.
    const uint32_t width = avifImagePlaneWidth(image, plane);
    const uint32_t height = avifImagePlaneHeight(image, plane);
    const uint32_t rowBytes = avifImagePlaneRowBytes(image, plane);
    uint8_t* row = avifImagePlane(image, plane);
    const size_t wanted = static_cast<size_t>(width) * bytesPerSample;
    // The row pointer advances by rowBytes, which may exceed the bytes read, so any padding at the
    // end of a row is left untouched.
    for (uint32_t y = 0; y < height; ++y, row += rowBytes) {
      const size_t got = fread(row, 1, wanted, file);
      if (got != wanted) {
        fprintf(stderr, "Failed to read y4m row (not enough data, wanted %u, got %u): %s\n",
                static_cast<unsigned>(wanted), static_cast<unsigned>(got), displayName);
        return false;
      }
      // On a big-endian machine the two bytes of each sample are exchanged so that ClampSamples,
      // which reads uint16_t, sees the real values.
      if constexpr (std::endian::native == std::endian::big) {
        if (bytesPerSample == 2) {
          for (size_t i = 0; i + 1 < wanted; i += 2) std::swap(row[i], row[i + 1]);
        }
      }
    }
  }
  return true;
}

// Samples above 2^depth - 1 are set to it; true when any was.
bool ClampSamples(avifImage* image, bool hasAlpha) {
  // An 8-bit sample cannot exceed its maximum of 255, and the loop below would misread single
  // bytes as uint16_t.
  if (image->depth <= 8) return false;
  // 10 bits give 1023 and 12 bits give 4095. The 16-bit storage could hold more than that, which
  // is why the check is needed.
  const uint16_t maxValue = static_cast<uint16_t>((1u << image->depth) - 1);
  bool clamped = false;
  const int planeCount = image->yuvFormat == AVIF_PIXEL_FORMAT_YUV400 ? 1 : 3;
  for (int plane = 0; plane < AVIF_PLANE_COUNT_YUV + 1; ++plane) {
    if (plane >= planeCount && plane != AVIF_CHAN_A) continue;
    if (plane == AVIF_CHAN_A && !hasAlpha) continue;
    const uint32_t width = avifImagePlaneWidth(image, plane);
    const uint32_t height = avifImagePlaneHeight(image, plane);
    const uint32_t rowBytes = avifImagePlaneRowBytes(image, plane);
    uint8_t* row = avifImagePlane(image, plane);
    for (uint32_t y = 0; y < height; ++y, row += rowBytes) {
      uint16_t* samples = reinterpret_cast<uint16_t*>(row);
      for (uint32_t x = 0; x < width; ++x) {
        if (samples[x] > maxValue) {
          samples[x] = maxValue;
          clamped = true;
        }
      }
    }
  }
  return clamped;
}

}  // namespace

// Deleting the state closes a file it owns, and a null state is harmless to delete. Clearing the
// handle keeps a second call from deleting the same state again.
void y4mReadStateDestroy(y4mReadState** frameIter) {
  if (frameIter == nullptr) return;
  delete *frameIter;
  *frameIter = nullptr;
}

// On failure *frameIter is null, because the state was taken out of it and is destroyed here, so a
// stream cannot be resumed after an error. The image is left alone until the header and size
// checks have passed; a later failure leaves it with new properties and possibly only part of the
// samples.
bool y4mRead(const char* filename, uint32_t imageSizeLimit, avifImage* image,
             avifSourceTiming* sourceTiming, y4mReadState** frameIter) {
  // Used first for the stream header and then for the frame line. That is possible because
  // ParseHeader keeps no views into it.
  char line[kMaxLineBytes + 1];

  // The stream being read: taken over from the caller's state, or opened here. Its destructor
  // closes a file opened by name, on every failure path.
  std::unique_ptr<y4mReadState> stream;
  if (frameIter != nullptr && *frameIter != nullptr) {
    // Ownership moves here and the caller's handle is cleared at once, so the state never has two
    // owners. The header is not read again; its values are still in the state.
    stream.reset(*frameIter);
    *frameIter = nullptr;
  } else {
    if (frameIter != nullptr) *frameIter = nullptr;
    stream.reset(new (std::nothrow) y4mReadState);
    if (!stream) {
      fprintf(stderr, "Out of memory\n");
      return false;
    }
    stream->displayName = filename ? filename : "(stdin)";
    const char* name = stream->displayName.c_str();
    if (filename != nullptr) {
      stream->file = fopen(filename, "rb");
      if (stream->file == nullptr) {
        fprintf(stderr, "Cannot open file for read: %s\n", name);
        return false;
      }
      stream->ownsFile = true;
    } else {
      stream->file = stdin;
    }
    // These are the values for a header without a C token, so they must be set before ParseHeader
    // runs.
    stream->format = AVIF_PIXEL_FORMAT_YUV420;
    stream->depth = 8;

    const std::optional<size_t> length = ReadLine(stream->file, line, name);
    if (!length) {
      fprintf(stderr, "Y4M header too large: %s\n", name);
      return false;
    }
    if (*length < kStreamMagic.size()) {
      fprintf(stderr, "Y4M header too small: %s\n", name);
      return false;
    }
    const std::string_view header(line, *length);
    if (!header.starts_with(kStreamMagic)) {
      fprintf(stderr, "Not a y4m file: %s\n", name);
      return false;
    }
    if (!ParseHeader(header.substr(kStreamMagic.size()), stream.get())) return false;
  }
  const char* name = stream->displayName.c_str();

  // Each frame starts with its own line, which is read on first and continued calls alike.
  // Parameters after the magic are ignored.
  const std::optional<size_t> frameLength = ReadLine(stream->file, line, name);
  if (!frameLength) {
    fprintf(stderr, "Y4M frame header too large: %s\n", name);
    return false;
  }
  // The shortest accepted line is the magic plus its newline, six bytes.
  if (*frameLength <= kFrameMagic.size()) {
    fprintf(stderr, "Y4M frame header too small: %s\n", name);
    return false;
  }
  if (!std::string_view(line, *frameLength).starts_with(kFrameMagic)) {
    fprintf(stderr, "Truncated y4m (no frame): %s\n", name);
    return false;
  }

  // This must come before the size check, which divides by the height.
  if (stream->width < 1 || stream->height < 1 ||
      (stream->depth != 8 && stream->depth != 10 && stream->depth != 12)) {
    fprintf(stderr, "Failed to parse y4m header (not enough information): %s\n", name);
    return false;
  }
  // Dividing avoids the overflow that width times height could cause, and still gives the exact
  // answer. With a limit of 100 and a height of 7 the quotient is 14: width 14 (98 pixels) passes
  // and width 15 (105 pixels) is refused.
  if (imageSizeLimit / stream->height < stream->width) {
    fprintf(stderr, "Too big y4m dimensions (%d x %d > %u px): %s\n",
            static_cast<int>(stream->width), static_cast<int>(stream->height), imageSizeLimit,
            name);
    return false;
  }

  if (sourceTiming != nullptr) *sourceTiming = stream->timing;

  // Old planes are released while the image still has its previous properties; the new size, depth
  // and format must be set before the allocation, which depends on them.
  avifImageFreePlanes(image, AVIF_PLANES_ALL);
  image->width = stream->width;
  image->height = stream->height;
  image->depth = stream->depth;
  image->yuvFormat = stream->format;
  image->yuvRange = stream->range;
  image->yuvChromaSamplePosition = stream->chromaSamplePosition;
  const avifResult allocated =
      avifImageAllocatePlanes(image, stream->hasAlpha ? AVIF_PLANES_ALL : AVIF_PLANES_YUV);
  if (allocated != AVIF_RESULT_OK) {
    fprintf(stderr, "Failed to allocate the planes: %s\n", avifResultToString(allocated));
    return false;
  }

  if (!ReadPlanes(stream->file, image, stream->hasAlpha, name)) return false;
  // Clamping comes after all planes are read and is only a warning, so the frame still counts as
  // read.
  if (ClampSamples(image, stream->hasAlpha)) {
    fprintf(stderr, "WARNING: some samples were clamped to fit into %u bits per sample\n",
            image->depth);
  }

  if (frameIter != nullptr) {
    // End of file shows up only on an attempt to read, so one byte is fetched and pushed back for
    // the next call to find. Any byte counts as a further frame here; whether it really starts one
    // is checked by that next call.
    const int next = fgetc(stream->file);
    if (next != EOF) {
      ungetc(next, stream->file);
      // The state is handed over as it is: it already holds every property, the file and the
      // name.
      *frameIter = stream.release();
    }
  }
  return true;  // a stream not handed over is closed by its destructor
}
