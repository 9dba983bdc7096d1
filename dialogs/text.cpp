/*
 * Turns raw option text into what the dialogs use: one function decodes escapes, the other cuts a
 * filter value into a trimmed name and its patterns. Both scan UTF-8 bytes, which works because
 * the characters they look for are ASCII and cannot occur inside a multi-byte sequence.
 */
#include "dialogs/text.h"

#include <string>

namespace lumra::dialogs {

Glib::ustring unescape(const Glib::ustring& text) {
  const std::string& in = text.raw();
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\\' && i + 1 < in.size()) {
      const char next = in[i + 1];
      if (next == 'n' || next == 't' || next == '\\') {
        out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
        // Skips the character just decoded; otherwise the second of two backslashes could start an
        // escape of its own.
        ++i;
        continue;
      }
    }
    out += in[i];
  }
  return out;
}

FilterSpec splitFilter(const Glib::ustring& value) {
  const std::string& v = value.raw();
  const auto bar = v.find('|');
  std::string name = bar == std::string::npos ? v : v.substr(0, bar);
  const std::string patterns = bar == std::string::npos ? std::string() : v.substr(bar + 1);

  const auto first = name.find_first_not_of(" \t");
  name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(" \t") - first + 1);

  FilterSpec spec;
  // A blank name falls back to the whole value, untrimmed.
  spec.name = name.empty() ? v : name;
  const char* const space = " \t\n\r\f\v";
  for (size_t pos = patterns.find_first_not_of(space); pos != std::string::npos;) {
    const auto end = patterns.find_first_of(space, pos);
    spec.patterns.push_back(patterns.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    pos = end == std::string::npos ? end : patterns.find_first_not_of(space, end);
  }
  if (spec.patterns.empty()) spec.patterns.push_back("*");
  return spec;
}

}  // namespace lumra::dialogs
