// A program started with standard input, output or error closed would hand that number to the
// next file, socket or pipe it opens, and then write its report into an image file or its answer
// into the display connection. Every program calls FillClosedStandardDescriptors first thing in
// main, before anything else can open a descriptor.
#pragma once

namespace lumra {

// Fills each of descriptors 0, 1 and 2 that is closed; open ones stay as they are. A closed
// standard input becomes /dev/null and reads as empty. A closed standard error becomes /dev/null
// and throws away what is written to it, since libraries give up when writing their warnings
// fails. A closed standard output becomes the root directory opened read-only: every write fails
// ("Bad file descriptor", as a closed descriptor does), so output lost there is still reported as
// lost, and an output named /dev/stdout cannot be opened for writing.
void FillClosedStandardDescriptors();

}  // namespace lumra
