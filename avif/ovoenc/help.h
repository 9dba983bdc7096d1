// ovoenc's usage texts.
#pragma once

// The short usage printed when ovoenc is started without arguments (on standard error).
void syntaxShort();

// The long help page (on standard output), ending with the library versions.
void syntaxLong();
