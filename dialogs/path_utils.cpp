/*
 * Splits extensions off paths, finds and converts file names, and follows symbolic links. The two
 * extension functions share extensionDot, which finds the dot, and componentEnd, which lets them
 * keep or leave out trailing separators. Writing resolves the links first and lets Glib's errors
 * reach the caller, while the lookups report nothing found as an empty string.
 */
#include "dialogs/path_utils.h"

#include <giomm/file.h>
#include <glib.h>
#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "platform/system_info.h"

namespace lumra::utils {
namespace {

// Where the extension's dot of the path's last component stands, or npos. Trailing separators
// belong to no component, and an empty path has no extension.
size_t extensionDot(const std::string& path) {
  const size_t end = path.find_last_not_of(G_DIR_SEPARATOR);
  if (end == std::string::npos) return std::string::npos;
  const size_t slash = path.rfind(G_DIR_SEPARATOR, end);
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  // For "a/b.tar.gz/" end is 9 and start is 2, so the component is "b.tar.gz", its last dot is at
  // 5 and the result is 7.
  const std::string component = path.substr(start, end + 1 - start);
  const size_t dot = component.rfind('.');
  if (dot == std::string::npos) return std::string::npos;
  const size_t space = component.find_last_of(" \t\f\v\n\r");
  if (space != std::string::npos && space > dot) return std::string::npos;
  return start + dot;
}

// End of the last component, so that what follows it (trailing separators) is kept.
size_t componentEnd(const std::string& path) { return path.find_last_not_of(G_DIR_SEPARATOR) + 1; }

}  // namespace

Glib::ustring getExecutablePath(const char* /*argv0*/) {
  const std::string exe = lumra::platform::ExecutablePath();
  return exe.empty() ? Glib::ustring() : Glib::ustring(Glib::path_get_dirname(exe));
}

Glib::ustring removeExtension(const Glib::ustring& path) {
  const std::string& p = path.raw();
  const size_t dot = extensionDot(p);
  if (dot == std::string::npos) return path;
  // With the dot at 7, "a/b.tar.gz/" gives "a/b.tar" plus the kept "/".
  return p.substr(0, dot) + p.substr(componentEnd(p));
}

Glib::ustring getExtension(const Glib::ustring& path) {
  const std::string& p = path.raw();
  const size_t dot = extensionDot(p);
  if (dot == std::string::npos) return {};
  return p.substr(dot + 1, componentEnd(p) - dot - 1);
}

std::string findLumraListFile(const Glib::ustring& directory) {
  try {
    Glib::Dir dir(directory);
    for (const std::string& name : dir) {
      // The display name is valid UTF-8 even when the raw name is not, so it can be lowercased;
      // the path below still uses the raw name.
      if (Glib::ustring(Glib::filename_display_name(name)).lowercase() != "lumralist.txt") continue;
      gchar* joined = g_build_filename(directory.c_str(), name.c_str(), nullptr);
      const std::string path(joined);
      g_free(joined);
      if (Glib::file_test(path, Glib::FILE_TEST_IS_REGULAR)) return path;
    }
  } catch (const Glib::Exception&) {
  }
  return {};
}

Glib::ustring fname_to_utf8(const std::string& fname) {
  try {
    return Glib::filename_to_utf8(fname);
  } catch (const Glib::Error&) {
  }
  try {
    return Glib::locale_to_utf8(fname);
  } catch (const Glib::Error&) {
  }
  // Each byte is a character in ISO-8859-1, so bytes refused by both steps above still convert.
  return Glib::convert_with_fallback(fname, "UTF-8", "ISO-8859-1", "?");
}

bool isSubdir(const Glib::ustring& directory, const Glib::ustring& path) {
  return Gio::File::create_for_path(path)->has_prefix(Gio::File::create_for_path(directory));
}

std::string resolveSymlinks(const std::string& path) {
  std::string current = path;
  for (int links = 0; links < 40; ++links) {
    GError* error = nullptr;
    gchar* target = g_file_read_link(current.c_str(), &error);
    // Reading fails for a file that is no link or does not exist, and that ends the chain.
    if (target == nullptr) {
      g_clear_error(&error);
      return current;
    }
    std::string next(target);
    g_free(target);
    // A relative target counts from the link's own directory: "/a/l" pointing to "../b" gives
    // "/a/../b".
    if (!g_path_is_absolute(next.c_str())) next = Glib::build_filename(Glib::path_get_dirname(current), next);
    current = next;
  }
  return path;
}

void writeFileFollowingSymlinks(const std::string& path, const std::string& contents) {
  // file_set_contents renames a temporary file over its target, which would replace a link rather
  // than the file behind it.
  Glib::file_set_contents(resolveSymlinks(path), contents);
}

}  // namespace lumra::utils
