// A program started with standard input, output or error closed would hand that number to the
// next file, socket or pipe it opens, and then write its report into an image file or its answer
// into the display connection. Every program calls FillClosedStandardDescriptors first thing in
// main, before anything else can open a descriptor.
#pragma once

namespace lumra {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed; open ones stay as they are.
// A closed standard input reads as empty. A closed standard error takes what is written to it
// and throws it away, since libraries give up when writing their warnings fails. A closed
// standard output stays a place where every write fails ("Bad file descriptor", as a closed
// descriptor does), so output lost there is still reported as lost.
void FillClosedStandardDescriptors();

}  // namespace lumra
