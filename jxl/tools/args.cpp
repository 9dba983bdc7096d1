/*
 * Converts option texts to typed values with strtoull, strtol and strtod, refusing a number
 * followed by leftover characters. ParseUint32 leaves scanning and the error message to
 * ParseUnsigned, so a refused text is reported once. ParseString and the two boolean setters
 * always succeed.
 */
#include "jxl/tools/args.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace jpegxl::tools {

bool ParseUnsigned(const char* text, uint64_t* value) {
  const char* p = text;
  while (isspace(static_cast<unsigned char>(*p))) ++p;
  // strtoull would wrap "-1" to the largest value instead of refusing it.
  if (*p == '-') {
    fprintf(stderr, "Unable to interpret as unsigned integer: %s.\n", text);
    return false;
  }
  // strtoull signals overflow through errno but does not clear it on success, so an old ERANGE
  // would make a good number fail.
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = strtoull(text, &end, 0);
  if (errno == ERANGE || end == text || *end != '\0') {
    fprintf(stderr, "Unable to interpret as unsigned integer: %s.\n", text);
    return false;
  }
  *value = parsed;
  return true;
}

bool ParseUint32(const char* text, uint32_t* value) {
  uint64_t wide;
  if (!ParseUnsigned(text, &wide)) return false;
  *value = static_cast<uint32_t>(wide);
  return true;
}

bool ParseSigned(const char* text, int* value) {
  errno = 0;
  char* end = nullptr;
  // When there are no digits, as in "abc", strtol leaves end at text, which the check below
  // refuses.
  const long parsed = strtol(text, &end, 0);
  // long is 64 bits here, so the 32-bit range is checked explicitly.
  if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX || end == text || *end != '\0') {
    fprintf(stderr, "Unable to interpret as signed integer: %s.\n", text);
    return false;
  }
  *value = static_cast<int>(parsed);
  return true;
}

bool ParseDouble(const char* text, double* value) {
  char* end = nullptr;
  *value = strtod(text, &end);
  if (*end != '\0') {
    fprintf(stderr, "Unable to interpret as double: %s.\n", text);
    return false;
  }
  return true;
}

bool ParseString(const char* text, std::string* value) {
  *value = text;
  return true;
}

bool SetBooleanTrue(bool* value) {
  *value = true;
  return true;
}

bool SetBooleanFalse(bool* value) {
  *value = false;
  return true;
}

}  // namespace jpegxl::tools
