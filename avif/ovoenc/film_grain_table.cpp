/*
 * Recognises the codec option that names a film grain table and tests its path with stat and a
 * trial open, which is closed again unread.
 */
#include "avif/ovoenc/film_grain_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool ovoIsFilmGrainTableKey(std::string_view key) {
  // At most one prefix is removed, so "color:a:film-grain-table" does not match.
  for (std::string_view prefix : {"color:", "c:", "alpha:", "a:"}) {
    if (key.substr(0, prefix.size()) == prefix) {
      key.remove_prefix(prefix.size());
      break;
    }
  }
  return key == "film-grain-table";
}

int ovoFilmGrainTableError(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISREG(status.st_mode)) return 0;
  // Without blocking, in case the path became a FIFO since the stat.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}
