// Path helpers shared with the photo editor's code base. The dialog program itself needs only
// getExecutablePath.
#pragma once

#include <string>

#include <glibmm/ustring.h>

namespace lumra::utils {

// Directory of the running executable (symbolic links resolved); the argument is not used.
Glib::ustring getExecutablePath(const char* argv0);

// The path without the extension of its last component ("a/b.tar.gz" gives "a/b.tar").
Glib::ustring removeExtension(const Glib::ustring& path);

// The extension of the last component without its dot, or empty. A white-space character after
// the last dot means there is none.
Glib::ustring getExtension(const Glib::ustring& path);

// The regular file named "lumralist.txt" in any letter case inside the directory, or empty.
std::string findLumraListFile(const Glib::ustring& directory);

// A file name in the file system's encoding, the locale's, or ISO-8859-1, as UTF-8.
Glib::ustring fname_to_utf8(const std::string& fname);

// Whether the path lies below the directory (a path is not below itself).
bool isSubdir(const Glib::ustring& directory, const Glib::ustring& path);

// The final target of a chain of symbolic links; the path itself after 40 links (a loop).
std::string resolveSymlinks(const std::string& path);

// Replaces the final target of the links, keeping the links; errors are thrown to the caller.
void writeFileFollowingSymlinks(const std::string& path, const std::string& contents);

}  // namespace lumra::utils
