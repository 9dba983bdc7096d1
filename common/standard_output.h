// Standard output carries reports that callers parse (image information, metadata, help texts),
// so output lost on a full disk or a closed descriptor is a failed run, not a silent success.
// Every program calls CheckStandardOutputAtExit first thing in main; the rest of the code writes
// with printf or std::cout as usual.
//
// A closed pipe is not seen here: the default SIGPIPE ends the process first, which a caller
// sees as a failure too.
#pragma once

#include <string>

namespace lumra {

// From now on, whenever the process exits (a return from main or any exit call), standard output
// is flushed and checked. When something written to it was lost, one line
// "PROGRAM: cannot write to standard output: REASON" goes to standard error and the process ends
// with `failure_status` instead of the status it was given. Also routes std::cout through a
// stream buffer that remembers why its first write failed (the standard one forgets).
void CheckStandardOutputAtExit(const char* program, int failure_status);

// Flushes standard output (std::cout and the C stream beneath it) and tells whether everything
// written to it so far has arrived. On failure `reason` (when given) gets the system's words for
// it. A caller that gets false reports the failure in its own words; the exit check then says
// nothing more and leaves the caller's exit status as it is.
bool StandardOutputWritten(std::string* reason = nullptr);

}  // namespace lumra
