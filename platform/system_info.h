// Facts about the running process and machine.
#pragma once

#include <string>

namespace lumra::platform {

// Absolute path of the running executable in UTF-8; empty when it cannot be determined.
std::string ExecutablePath();

// Number of processors online; at least 1.
int ProcessorCount();

}  // namespace lumra::platform
