// Netpbm-family input: raw PGM (P5), raw PPM (P6), PAM (P7) and PFM (PF, Pf), read whole from
// memory or streamed from a memory-mapped file.
#pragma once

#include <jxl/codestream_header.h>
#include <jxl/types.h>

#include <cstdint>
#include <vector>

#include "jxl/base/memory_mapped_file.h"
#include "jxl/base/size_constraints.h"
#include "jxl/base/span.h"
#include "jxl/base/status.h"
#include "jxl/extras/color_hints.h"
#include "jxl/extras/packed_image.h"

namespace jxl {
namespace extras {

// A parsed Netpbm-family header.
struct HeaderPNM {
  uint64_t xsize = 0;
  uint64_t ysize = 0;
  bool is_gray = false;          // one colour channel
  bool has_alpha = false;        // interleaved alpha after the colour samples (PAM only)
  uint64_t bits_per_sample = 0;  // 1..16 for integer samples, 32 for PFM
  bool floating_point = false;   // PFM
  bool big_endian = true;        // always for P5/P6/P7; PFM follows the sign of its scale
  std::vector<JxlExtraChannelType> ec_types;  // one per PAM extra-channel tuple type
};

// Decodes a whole P5, P6, P7, PF or Pf file held in memory; the plain forms (P1-P3) and bitmaps
// (P4) are refused. Prints nothing on failure.
Status DecodeImagePNM(Span<const uint8_t> bytes, const ColorHints& color_hints,
                      PackedPixelFile* ppf, const SizeConstraints* constraints = nullptr);

// Streaming input for large P5, P6 or alpha-free P7 files of 1 to 16 bits: the file is mapped,
// only its header is parsed, and the encoder reads the pixels straight from the mapping.
class ChunkedPNMDecoder {
 public:
  static StatusOr<ChunkedPNMDecoder> Init(const char* path,
                                          const SizeConstraints* constraints = nullptr);

  // Adds one chunked frame whose callbacks read from this decoder's mapping. The decoder must
  // outlive every use of that frame (the whole encode); it may be moved, the mapping stays put.
  Status InitializePPF(const ColorHints& color_hints, PackedPixelFile* ppf);

  HeaderPNM header;
  uint64_t data_start = 0;  // offset of the first pixel byte in the file
  MemoryMappedFile mapped;
};

// An unsigned decimal number at the start of `bytes` (digits up to the first non-digit).
Status PnmParseUnsigned(Span<const uint8_t> bytes, uint64_t* value);
// An optionally signed decimal number with an optional fraction at the start of `bytes`.
Status PnmParseSigned(Span<const uint8_t> bytes, double* value);

}  // namespace extras
}  // namespace jxl
