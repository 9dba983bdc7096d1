#include "common/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace lumra {
namespace {

const char* g_program = "";
int g_failure_status = 1;
int g_first_error = 0;            // errno of the first failed write seen; 0 while none is known
bool g_failure_reported = false;  // the program has been told (StandardOutputWritten said false)

void NoteFailure(int error) {
  if (g_first_error == 0) g_first_error = error;
}

// std::cout's characters go straight into the C stream stdout, with no buffer of their own, so
// they stay in order with printf's, just as with the standard synchronised buffer. Unlike that
// one, a failed write keeps its errno: after a failed std::endl the C stream has dropped its data,
// and the final flush would succeed with nothing left to say why the output was lost.
// errno is left as it was, so a message built around a write still sees the caller's errno.
class RecordingStdoutBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const int saved = errno;
    errno = 0;
    const bool written = std::fputc(traits_type::to_char_type(c), stdout) != EOF;
    if (!written) NoteFailure(errno);
    errno = saved;
    return written ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (count <= 0) return 0;
    const int saved = errno;
    errno = 0;
    const size_t written = std::fwrite(text, 1, static_cast<size_t>(count), stdout);
    if (written != static_cast<size_t>(count)) NoteFailure(errno);
    errno = saved;
    return static_cast<std::streamsize>(written);
  }

  int sync() override {
    const int saved = errno;
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed) NoteFailure(errno);
    errno = saved;
    return flushed ? 0 : -1;
  }
};

void CheckAtExit() {
  const bool already_reported = g_failure_reported;
  std::string reason;
  if (StandardOutputWritten(&reason) || already_reported) return;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", g_program, reason.c_str());
  // The exit already under way would end with the status the program chose.
  _exit(g_failure_status);
}

}  // namespace

void CheckStandardOutputAtExit(const char* program, int failure_status) {
  g_program = program;
  g_failure_status = failure_status;
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Never freed: std::cout is flushed through it during the very last steps of the exit.
  static RecordingStdoutBuffer* const buffer = new RecordingStdoutBuffer;
  std::cout.rdbuf(buffer);
  std::atexit(CheckAtExit);
}

bool StandardOutputWritten(std::string* reason) {
  const int saved = errno;
  // The C stream first: std::cout keeps no characters of its own, and a failed flush through it
  // would drop the C stream's data and the reason with it.
  errno = 0;
  if (std::fflush(stdout) != 0) NoteFailure(errno);
  std::cout.flush();
  const bool lost = g_first_error != 0 || std::ferror(stdout) || std::cout.fail();
  if (!lost) {
    errno = saved;
    return true;
  }
  g_failure_reported = true;
  // errno names the failure for a caller that reports it with strerror.
  errno = g_first_error != 0 ? g_first_error : saved;
  if (reason != nullptr) {
    *reason = g_first_error != 0 ? std::strerror(g_first_error) : "an earlier write failed";
  }
  return false;
}

}  // namespace lumra
