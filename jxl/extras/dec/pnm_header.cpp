/*
 * Turns the text header of a binary PNM file into a HeaderPNM and the offset of the first pixel
 * byte, and checks that samples keep to a bit depth. ParsePNMHeader resets the result and runs a
 * HeaderParserPNM, whose methods share one cursor that moves forward through the span. The second
 * magic byte picks the grammar, and each grammar ends by consuming exactly one whitespace byte, so
 * that the cursor then stands on the pixels. The number parsers below the class keep no cursor:
 * they report how many bytes they used, with 0 for failure. Width and height are passed on as
 * read, without a check against limits.
 */
#include "jxl/extras/dec/pnm_header.h"

#include <cstring>
#include <string_view>

namespace jxl {
namespace extras {
namespace {

bool IsWhitespace(uint8_t c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// maxval 2^n - 1 (1 to 65535) gives n; anything else 0.
uint64_t BitsForMaxval(uint64_t maxval) {
  // A value 2^n - 1 shares no bit with its successor: 1023 & 1024 is 0 and the loop then counts 10
  // shifts, while 100 & 101 is 100, so 100 is refused. Zero would pass that test, hence its own
  // check.
  if (maxval == 0 || maxval > 65535 || (maxval & (maxval + 1)) != 0) return 0;
  uint64_t bits = 0;
  while (maxval != 0) {
    ++bits;
    maxval >>= 1;
  }
  return bits;
}

// Borrows the span, which must outlive the parser. The cursor stays within begin_ <= pos_ <= end_,
// and code that reads *pos_ must first know that pos_ is not end_.
class HeaderParserPNM {
 public:
  explicit HeaderParserPNM(Span<const uint8_t> bytes)
      : begin_(bytes.data()), pos_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  // On success *data_start is the length of the header: "P5\n2 3\n255\n" gives 11. On failure it
  // is left unset, while the header may already hold some of the fields.
  Status Parse(HeaderPNM* header, size_t* data_start) {
    if (end_ - pos_ < 2 || pos_[0] != 'P') return JXL_FAILURE("PNM: bad magic");
    const uint8_t kind = pos_[1];
    pos_ += 2;
    switch (kind) {
      case '5':
        header->is_gray = true;
        JXL_RETURN_IF_ERROR(ParseHeaderPNM(header));
        break;
      case '6':
        header->is_gray = false;
        JXL_RETURN_IF_ERROR(ParseHeaderPNM(header));
        break;
      case '7':
        JXL_RETURN_IF_ERROR(ParseHeaderPAM(header));
        break;
      case 'F':
        header->is_gray = false;
        JXL_RETURN_IF_ERROR(ParseHeaderPFM(header));
        break;
      case 'f':
        header->is_gray = true;
        JXL_RETURN_IF_ERROR(ParseHeaderPFM(header));
        break;
      default:
        // Includes the plain forms P1-P3 and bitmaps P4.
        return JXL_FAILURE("PNM: unsupported kind");
    }
    *data_start = static_cast<size_t>(pos_ - begin_);
    return true;
  }

 private:
  Span<const uint8_t> Rest() const { return Span<const uint8_t>(pos_, end_ - pos_); }

  void SkipWhitespace() {
    while (pos_ != end_ && IsWhitespace(*pos_)) ++pos_;
  }

  // A comment runs from '#' to the end of its line. The line breaks after it are skipped too, so
  // comment lines that directly follow each other go in one call.
  void SkipComments() {
    while (pos_ != end_ && *pos_ == '#') {
      while (pos_ != end_ && *pos_ != '\r' && *pos_ != '\n') ++pos_;
      while (pos_ != end_ && (*pos_ == '\r' || *pos_ == '\n')) ++pos_;
    }
  }

  // At least one blank (whitespace or a comment) must be here.
  Status SkipBlank(bool end_allowed = false) {
    if (pos_ == end_ || !(IsWhitespace(*pos_) || *pos_ == '#')) {
      return JXL_FAILURE("PNM: expected whitespace");
    }
    SkipWhitespace();
    SkipComments();
    SkipWhitespace();
    // A blank inside a header has to be followed by something, so reaching the end here means that
    // the span was cut short.
    if (pos_ == end_ && !end_allowed) return JXL_FAILURE("PNM: truncated header");
    return true;
  }

  // Used where the next byte may be pixel data: a pixel can have the value of a space or a
  // newline, so skipping a run of whitespace would shift the image.
  Status SkipSingleWhitespace() {
    if (pos_ == end_ || !IsWhitespace(*pos_)) return JXL_FAILURE("PNM: expected whitespace");
    ++pos_;
    return true;
  }

  Status ParseUnsigned(uint64_t* value) {
    const size_t used = PnmParseUnsignedPrefix(Rest(), value);
    if (used == 0) return JXL_FAILURE("PNM: expected a number");
    pos_ += used;
    // A number that touches the end may have lost digits to the end of the span. The check also
    // guarantees callers one readable byte at pos_ after a success.
    if (pos_ == end_) return JXL_FAILURE("PNM: header ends inside a number");
    return true;
  }

  Status ParseSigned(double* value) {
    const size_t used = PnmParseSignedPrefix(Rest(), value);
    if (used == 0) return JXL_FAILURE("PNM: expected a number");
    pos_ += used;
    if (pos_ == end_) return JXL_FAILURE("PNM: header ends inside a number");
    return true;
  }

  bool StartsWith(std::string_view word) const {
    return static_cast<size_t>(end_ - pos_) >= word.size() &&
           memcmp(pos_, word.data(), word.size()) == 0;
  }

  // A keyword must be followed by a blank; the blank after it may run to the end.
  bool MatchKeyword(std::string_view keyword) {
    if (!StartsWith(keyword)) return false;
    const uint8_t* after = pos_ + keyword.size();
    if (after == end_ || !(IsWhitespace(*after) || *after == '#')) return false;
    pos_ = after;
    // The byte at pos_ was just seen to be a blank, so this succeeds even at the end of the span.
    // A missing value is then reported by the parser of that value.
    return static_cast<bool>(SkipBlank(/*end_allowed=*/true));
  }

  Status ParseHeaderPNM(HeaderPNM* header) {
    uint64_t maxval = 0;
    JXL_RETURN_IF_ERROR(SkipBlank());
    JXL_RETURN_IF_ERROR(ParseUnsigned(&header->xsize));
    JXL_RETURN_IF_ERROR(SkipBlank());
    JXL_RETURN_IF_ERROR(ParseUnsigned(&header->ysize));
    JXL_RETURN_IF_ERROR(SkipBlank());
    JXL_RETURN_IF_ERROR(ParseUnsigned(&maxval));
    header->bits_per_sample = BitsForMaxval(maxval);
    if (header->bits_per_sample == 0) return JXL_FAILURE("PNM: bad maxval");
    header->big_endian = true;
    header->floating_point = false;
    // The byte after this one is already pixel data.
    return SkipSingleWhitespace();
  }

  // Reads one word and turns it into flags or an extra channel; the depth is compared only after
  // ENDHDR, as DEPTH may come before or after TUPLTYPE.
  Status ParseTupleType(HeaderPNM* header, uint64_t* maxval) {
    const uint8_t* start = pos_;
    while (pos_ != end_ && !IsWhitespace(*pos_)) ++pos_;
    const std::string_view type(reinterpret_cast<const char*>(start), pos_ - start);
    struct ExtraChannelName {
      std::string_view name;
      JxlExtraChannelType type;
    };
    static constexpr ExtraChannelName kExtraChannels[] = {
        {"Alpha", JXL_CHANNEL_ALPHA},
        {"Depth", JXL_CHANNEL_DEPTH},
        {"SpotColor", JXL_CHANNEL_SPOT_COLOR},
        {"SelectionMask", JXL_CHANNEL_SELECTION_MASK},
        {"Black", JXL_CHANNEL_BLACK},
        {"CFA", JXL_CHANNEL_CFA},
        {"Thermal", JXL_CHANNEL_THERMAL},
        {"Unknown", JXL_CHANNEL_UNKNOWN},
        {"Optional", JXL_CHANNEL_OPTIONAL},
    };
    // The colour types set flags, and the black and white ones also set maxval to 1, which a later
    // MAXVAL line would replace. Other names add an extra channel on top of the colour channels.
    if (type == "RGB_ALPHA") {
      header->has_alpha = true;
    } else if (type == "RGB") {
    } else if (type == "GRAYSCALE_ALPHA") {
      header->is_gray = true;
      header->has_alpha = true;
    } else if (type == "GRAYSCALE") {
      header->is_gray = true;
    } else if (type == "BLACKANDWHITE_ALPHA") {
      header->is_gray = true;
      header->has_alpha = true;
      *maxval = 1;
    } else if (type == "BLACKANDWHITE") {
      header->is_gray = true;
      *maxval = 1;
    } else {
      bool found = false;
      for (const ExtraChannelName& entry : kExtraChannels) {
        if (type == entry.name) {
          header->ec_types.push_back(entry.type);
          found = true;
          break;
        }
      }
      if (!found) return JXL_FAILURE("PNM: unknown tuple type");
    }
    return SkipBlank();
  }

  Status ParseHeaderPAM(HeaderPNM* header) {
    uint64_t depth = 3;
    uint64_t maxval = 255;
    header->is_gray = false;
    header->has_alpha = false;
    JXL_RETURN_IF_ERROR(SkipBlank());
    for (;;) {
      // Not matched with MatchKeyword, which would skip a whole run of blanks and so could swallow
      // leading pixel bytes.
      if (StartsWith("ENDHDR")) {
        pos_ += 6;
        JXL_RETURN_IF_ERROR(SkipSingleWhitespace());
        break;
      }
      if (MatchKeyword("WIDTH")) {
        JXL_RETURN_IF_ERROR(ParseUnsigned(&header->xsize));
        JXL_RETURN_IF_ERROR(SkipBlank());
      } else if (MatchKeyword("HEIGHT")) {
        JXL_RETURN_IF_ERROR(ParseUnsigned(&header->ysize));
        JXL_RETURN_IF_ERROR(SkipBlank());
      } else if (MatchKeyword("DEPTH")) {
        JXL_RETURN_IF_ERROR(ParseUnsigned(&depth));
        JXL_RETURN_IF_ERROR(SkipBlank());
      } else if (MatchKeyword("MAXVAL")) {
        JXL_RETURN_IF_ERROR(ParseUnsigned(&maxval));
        JXL_RETURN_IF_ERROR(SkipBlank());
      } else if (MatchKeyword("TUPLTYPE")) {
        JXL_RETURN_IF_ERROR(ParseTupleType(header, &maxval));
      } else {
        return JXL_FAILURE("PNM: unknown PAM keyword or missing ENDHDR");
      }
    }
    // RGB gives 3, GRAYSCALE_ALPHA gives 1 + 1 = 2, and RGB_ALPHA with one Depth channel gives 3 +
    // 1 + 1 = 5. A mismatch would make the pixel stride wrong.
    const uint64_t expected_depth =
        (header->is_gray ? 1 : 3) + (header->has_alpha ? 1 : 0) + header->ec_types.size();
    if (depth != expected_depth) return JXL_FAILURE("PNM: depth does not match the tuple type");
    header->bits_per_sample = BitsForMaxval(maxval);
    if (header->bits_per_sample == 0) return JXL_FAILURE("PNM: bad maxval");
    header->big_endian = true;
    header->floating_point = false;
    return true;
  }

  Status ParseHeaderPFM(HeaderPNM* header) {
    double scale = 0;
    JXL_RETURN_IF_ERROR(SkipSingleWhitespace());
    JXL_RETURN_IF_ERROR(ParseUnsigned(&header->xsize));
    // ParseUnsigned has left at least one byte, so pos_ can be read without an end check.
    if (*pos_ != ' ' && *pos_ != '\n') return JXL_FAILURE("PNM: bad PFM separator");
    ++pos_;
    JXL_RETURN_IF_ERROR(ParseUnsigned(&header->ysize));
    JXL_RETURN_IF_ERROR(SkipSingleWhitespace());
    JXL_RETURN_IF_ERROR(ParseSigned(&scale));
    if (scale == 0.0) return JXL_FAILURE("PNM: PFM scale 0");
    // Only the sign of the scale matters: positive means big endian.
    header->big_endian = scale > 0.0;
    header->bits_per_sample = 32;
    header->floating_point = true;
    return SkipSingleWhitespace();
  }

  const uint8_t* begin_;
  const uint8_t* pos_;
  const uint8_t* end_;
};

// ORs the eight bytes of a word into one by halving the width three times, so a bit is set in the
// result if any byte had it.
uint8_t FoldBytes(uint64_t word) {
  word |= word >> 32;
  word |= word >> 16;
  word |= word >> 8;
  return static_cast<uint8_t>(word);
}

}  // namespace

// The reset matters because a kind sets only the fields it needs: P5, for one, touches neither
// has_alpha nor ec_types, which would otherwise keep old values.
Status ParsePNMHeader(Span<const uint8_t> bytes, HeaderPNM* header, size_t* data_start) {
  *header = HeaderPNM();
  return HeaderParserPNM(bytes).Parse(header, data_start);
}

bool PNMSamplesFitBitDepth(Span<const uint8_t> samples, uint64_t bits_per_sample) {
  // Samples that fill their bytes completely have no spare bits, so there is nothing to scan.
  if (bits_per_sample == 8 || bits_per_sample == 16) return true;
  if (bits_per_sample == 0 || bits_per_sample > 16) return false;
  const uint8_t* data = samples.data();
  const size_t size = samples.size();
  // Samples wider than a byte are big endian: only their first (high) byte can hold excess bits.
  // The words are read from offsets that are multiples of 8 relative to the first sample, so in
  // every (little-endian) word the high bytes are the even ones.
  const bool wide = bits_per_sample > 8;
  const uint64_t word_mask = wide ? 0x00FF00FF00FF00FFull : ~0ull;
  uint64_t accumulated = 0;
  size_t i = 0;
  for (; size - i >= 8; i += 8) {
    uint64_t word;
    // Copied rather than read through a cast pointer, because the pixels start wherever the header
    // ends and may be unaligned.
    memcpy(&word, data + i, sizeof(word));
    accumulated |= word & word_mask;
  }
  uint8_t high = FoldBytes(accumulated);
  for (; i < size; ++i) {
    // At most seven bytes are left, and i continues from a multiple of 8, so an even i still marks
    // a high byte.
    if (!wide || i % 2 == 0) high |= data[i];
  }
  // For 10 bits the high byte may use 2 bits: 0x03 >> 2 is 0 and passes, 0x04 >> 2 is 1 and fails.
  // For 5 bits the limit is 31, as 32 >> 5 is 1.
  const uint64_t excess_shift = wide ? bits_per_sample - 8 : bits_per_sample;
  return (high >> excess_shift) == 0;
}

size_t PnmParseUnsignedPrefix(Span<const uint8_t> bytes, uint64_t* value) {
  *value = 0;
  if (bytes.empty() || !IsDigit(bytes[0])) return 0;
  uint64_t result = 0;
  size_t i = 0;
  for (; i < bytes.size() && IsDigit(bytes[i]); ++i) {
    // Overflow fails instead of wrapping: at the last digit of 18446744073709551616 the sum
    // reaches 2^64, and *value stays 0.
    if (__builtin_mul_overflow(result, 10, &result) ||
        __builtin_add_overflow(result, static_cast<uint64_t>(bytes[i] - '0'), &result)) {
      return 0;
    }
  }
  *value = result;
  return i;
}

// Takes an optional sign, digits and an optional fraction, but no exponent. "-1.5" builds 1, adds
// 5 * 0.1, negates the sum and returns 4.
size_t PnmParseSignedPrefix(Span<const uint8_t> bytes, double* value) {
  *value = 0;
  if (bytes.empty()) return 0;
  size_t i = 0;
  bool negative = false;
  if (bytes[0] == '+' || bytes[0] == '-') {
    negative = bytes[0] == '-';
    if (bytes.size() == 1) return 0;  // a lone sign
    i = 1;
  } else if (!IsDigit(bytes[0])) {
    return 0;
  }
  double result = 0;
  for (; i < bytes.size() && IsDigit(bytes[i]); ++i) result = result * 10 + (bytes[i] - '0');
  if (i < bytes.size() && bytes[i] == '.') {
    ++i;
    double scale = 0.1;
    for (; i < bytes.size() && IsDigit(bytes[i]); ++i) {
      result += (bytes[i] - '0') * scale;
      scale *= 0.1;
    }
  }
  *value = negative ? -result : result;
  return i;
}

// Succeeds when a number starts the span, whatever follows it; the count of used bytes is dropped.
Status PnmParseUnsigned(Span<const uint8_t> bytes, uint64_t* value) {
  return PnmParseUnsignedPrefix(bytes, value) != 0;
}

Status PnmParseSigned(Span<const uint8_t> bytes, double* value) {
  return PnmParseSignedPrefix(bytes, value) != 0;
}

}  // namespace extras
}  // namespace jxl
