// Small parsers for ovoenc's option values.
#pragma once

#include <cstdint>

// Whether `text` starts with `prefix`.
bool strpre(const char* text, const char* prefix);

// Decimal integer with the C library's leniency: non-numeric text gives 0; values beyond the int
// range are clamped to it.
int avifParseDecimalInt(const char* text);

// Splits the first 127 characters of `text` at `delimiter` (empty fields skipped) and converts the
// first `count` fields as decimal numbers (non-numeric text gives 0). Fails when there are fewer
// fields. With count 1 the text must not contain the delimiter at all.
bool parseU32List(uint32_t* values, int count, const char* text, char delimiter);

// What follows the option name in `flag`: 0 nothing, 1 ":u" or ":update", 2 anything else (after
// printing an error). With no suffix and `warnIfNoSuffix`, warns that the option applies to all
// inputs.
int parseOptionSuffix(const char* flag, bool warnIfNoSuffix);
