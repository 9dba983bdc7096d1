// Text handling shared by the dialogs that needs no toolkit: escapes and file-filter values.
#pragma once

#include <vector>

#include <glibmm/ustring.h>

namespace lumra::dialogs {

// Decodes backslash-n, backslash-t and a doubled backslash; every other backslash stays.
Glib::ustring unescape(const Glib::ustring& text);

// A --file-filter value "Name | *.a *.b" taken apart.
struct FilterSpec {
  Glib::ustring name;
  std::vector<Glib::ustring> patterns;  // never empty: "*" when the value names none
};
FilterSpec splitFilter(const Glib::ustring& value);

}  // namespace lumra::dialogs
