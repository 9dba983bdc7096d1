// Internal preconditions of the parser that no command line can reach: a failed one is a bug in
// the program's argument table, so it stops the program in every build type.
#pragma once

#include <cstdio>
#include <cstdlib>

#define ARGPARSE_CHECK(condition)                                                       \
  do {                                                                                  \
    if (!(condition)) {                                                                 \
      std::fprintf(stderr, "%s:%d: argparse precondition failed: %s\n", __FILE__,       \
                   __LINE__, #condition);                                               \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)
