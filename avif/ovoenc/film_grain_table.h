// The codec library reads the film grain table named by `-a film-grain-table=PATH` while it sets up
// the encoder, and carries on when that read fails: a mistyped path would give an AVIF that has
// neither the table's grain nor a plain encode's bytes, with status 0. So the path is checked
// while the command line is read. What a readable table holds stays the library's business.
#pragma once

#include <string_view>

// True when an advanced option's key (with or without its plane prefix: color:, c:, alpha:, a:)
// names the film grain table.
bool ovoIsFilmGrainTableKey(std::string_view key);

// Why the library could not read a film grain table at `path`, as an errno value: nothing there
// (a dangling link included), a folder, or a regular file that cannot be opened for reading.
// 0 when it can be tried. A FIFO, device or other special file is neither opened nor read here,
// since the library reads it once and a second reader would steal or block on its bytes.
int ovoFilmGrainTableError(const char* path);
