// The report lines for the image header: basic information, extra channels and colour.
#pragma once

#include <jxl/codestream_header.h>
#include <jxl/decode.h>

namespace zellinfo {

// At the basic-information event: fills `info` and prints the summary line and what follows it.
// False (with a message) when the decoder cannot give the basic information.
bool PrintBasicInfoEvent(JxlDecoder* decoder, int verbose, JxlBasicInfo* info);

// At the colour-encoding event: prints the encoded colour description or, for a file with an ICC
// profile, the profile's size and header fields.
void PrintColorEncodingEvent(JxlDecoder* decoder);

}  // namespace zellinfo
