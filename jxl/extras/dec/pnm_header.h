// Header parsing and the sample range check shared by the whole-file and the streaming PNM input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jxl/base/span.h"
#include "jxl/base/status.h"
#include "jxl/extras/dec/pnm.h"

namespace jxl {
namespace extras {

// Parses the header of a P5, P6, P7, PF or Pf file at the start of `bytes`; sets `*data_start` to
// the offset of the first pixel byte. Other magics, including P1-P4, fail. Never reads past
// `bytes`.
Status ParsePNMHeader(Span<const uint8_t> bytes, HeaderPNM* header, size_t* data_start);

// Whether every big-endian integer sample in `samples` fits `bits_per_sample` bits (1 to 16).
// Reads whole words where it can, never a byte past the span.
bool PNMSamplesFitBitDepth(Span<const uint8_t> samples, uint64_t bits_per_sample);

// Parses a number at the start of `bytes`; returns the number of bytes it used, 0 on failure.
size_t PnmParseUnsignedPrefix(Span<const uint8_t> bytes, uint64_t* value);
size_t PnmParseSignedPrefix(Span<const uint8_t> bytes, double* value);

}  // namespace extras
}  // namespace jxl
