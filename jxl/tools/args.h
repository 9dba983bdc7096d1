// Value parsers and flag setters: they turn one option text into a typed value for the
// command-line parser. Each returns true when it stored a value and prints its own reason on
// standard error when it refuses the text.
#pragma once

#include <cstdint>
#include <string>

namespace jpegxl::tools {

// An unsigned integer in base 0 (0x.. hexadecimal, leading 0 octal), the whole text; a minus sign
// after leading blanks is refused rather than wrapped.
bool ParseUnsigned(const char* text, uint64_t* value);
// As ParseUnsigned, keeping the low 32 bits.
bool ParseUint32(const char* text, uint32_t* value);
// A signed integer in base 0 that fits 32 bits, the whole text.
bool ParseSigned(const char* text, int* value);
// A floating-point text as strtod reads it, the whole text. The value is stored before the rest
// of the text is checked; an empty text is 0.
bool ParseDouble(const char* text, double* value);
// Any text; never fails.
bool ParseString(const char* text, std::string* value);

bool SetBooleanTrue(bool* value);
bool SetBooleanFalse(bool* value);

}  // namespace jpegxl::tools
