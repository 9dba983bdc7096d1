// The help page of ovodec.
#pragma once

// Prints the syntax, the options and the version lines on standard output.
void syntax();
