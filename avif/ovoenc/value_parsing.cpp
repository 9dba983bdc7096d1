/*
 * Converts option text with the C library's lenient number functions, clamping what is out of
 * range. The functions keep no state between calls; parseU32List cuts up a private copy of the
 * text and passes each field to ParseU32Field, while parseOptionSuffix looks only at the flag's
 * name and never at its value.
 */
#include "avif/ovoenc/value_parsing.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool strpre(const char* text, const char* prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

int avifParseDecimalInt(const char* text) {
  errno = 0;
  const long long value = strtoll(text, nullptr, 10);
  // strtoll stops at the limits of long long, so text too large even for 64 bits is clamped here
  // as well.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

namespace {

// strtoul's value, saturated to 32 bits: a number beyond the range must not wrap into a small
// one that passes the caller's range checks (4294967298 read as 2).
uint32_t ParseU32Field(const char* field) {
  const unsigned long value = strtoul(field, nullptr, 10);
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

}  // namespace

bool parseU32List(uint32_t* values, int count, const char* text, char delimiter) {
  char buffer[128];
  strncpy(buffer, text, sizeof(buffer) - 1);
  // strncpy writes no terminator when the text has 127 characters or more.
  buffer[sizeof(buffer) - 1] = '\0';

  if (count == 1) {
    if (strchr(buffer, delimiter) != nullptr) return false;
    values[0] = ParseU32Field(buffer);
    return true;
  }

  const char delimiters[2] = {delimiter, '\0'};
  int found = 0;
  char* state = nullptr;
  // strtok_r overwrites delimiters with zeros, hence the copy, and takes a run of them as one.
  for (char* field = strtok_r(buffer, delimiters, &state); field != nullptr && found < count;
       field = strtok_r(nullptr, delimiters, &state)) {
    values[found++] = ParseU32Field(field);
  }
  return found == count;
}

int parseOptionSuffix(const char* flag, bool warnIfNoSuffix) {
  const char* colon = strchr(flag, ':');
  if (colon == nullptr) {
    if (warnIfNoSuffix) {
      fprintf(stderr,
              "WARNING: %s is applying to all inputs. Use %s:u to apply only to inputs after it, "
              "or move it before first input to avoid ambiguity.\n",
              flag, flag);
    }
    return 0;
  }
  if (strcmp(colon, ":u") == 0 || strcmp(colon, ":update") == 0) return 1;
  fprintf(stderr, "ERROR: Unknown option suffix in flag %s.\n", flag);
  return 2;
}
