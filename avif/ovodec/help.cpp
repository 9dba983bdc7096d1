/*
 * Prints the help page to standard output, one line at a time. Option and More share one layout,
 * so that option names, descriptions and continuation lines stay aligned, and syntax calls them in
 * display order and ends with the version list. It returns normally; whether showing help counts
 * as success or failure is decided by the caller.
 */
#include "avif/ovodec/help.h"

#include <avif/avif.h>

#include <cstdio>
#include <string>

#include "avif/io/dump.h"

namespace {

// One option line: the names in an 18-character column, then the text.
void Option(const char* names, const std::string& text) {
  // Four spaces, 18 for the names and two for the colon and blank put the text at column 24, the
  // indent More uses; change one and the other must follow. The width is a minimum, so a longer
  // name is not cut but pushes its text to the right.
  printf("    %-18s: %s\n", names, text.c_str());
}

// A continuation line, under the text column.
void More(const char* text) { printf("%24s%s\n", "", text); }

}  // namespace

void syntax() {
  // The limits are formatted from the library's constants, so the defaults shown here match the
  // ones ovodecOptions starts with.
  const std::string sizeLimit = std::to_string(static_cast<unsigned>(AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
  const std::string dimensionLimit =
      std::to_string(static_cast<unsigned>(AVIF_DEFAULT_IMAGE_DIMENSION_LIMIT));

  printf("Syntax: ovodec [options] input.avif output.[jpg|jpeg|png|y4m]\n");
  printf("        ovodec --info    input.avif\n");
  printf("Options:\n");
  Option("-h,--help", "Show syntax help");
  Option("-V,--version", "Show the version number");
  Option("-j,--jobs J",
         "Number of jobs (worker threads), or 'all' to potentially use as many cores as possible. "
         "(Default: all)");
  Option("-c,--codec C", "Codec to use (choose from versions list below)");
  Option("-d,--depth D",
         "Output depth, either 8 or 16. (PNG only; For y4m, depth is retained, and JPEG is always "
         "8bpc)");
  Option("--sato", "Enable Sample Transforms decoding (e.g. 16-bit AVIF)");
  Option("-q,--quality Q", "Output quality in 0..100. (JPEG only, default: 90)");
  Option("--png-compress L",
         "PNG compression level in 0..9 (PNG only; 0=none, 9=max). Defaults to libpng's builtin "
         "default");
  Option("-u,--upsampling U",
         "Chroma upsampling (for 420/422). One of 'automatic' (default), 'fastest', 'best', "
         "'nearest', or 'bilinear'");
  Option("-r,--raw-color",
         "Output raw RGB values instead of multiplying by alpha when saving to opaque formats");
  // Continues the text of --raw-color; a More call belongs to the option printed just before it
  // and has to stay next to it.
  More("(JPEG only; not applicable to y4m)");
  Option("--index I",
         "When decoding an image sequence or progressive image, specify which frame index to "
         "decode, where the first frame has index 0, or 'all' to decode all frames. (Default: 0)");
  Option("--progressive",
         "Enable progressive AVIF processing. If a progressive image is encountered and "
         "--progressive is passed,");
  More("ovodec will use --index to choose which layer to decode (in progressive order).");
  Option("--no-strict",
         "Disable strict decoding, which disables strict validation checks and errors");
  Option("-i,--info",
         "Decode all frames and display all image information instead of saving to disk");
  Option("--icc FILENAME", "Provide an ICC profile payload (implies --ignore-icc)");
  Option("--ignore-icc",
         "If the input file contains an embedded ICC profile, ignore it (no-op if absent)");
  Option("--size-limit C",
         "Maximum image size (in total pixels) that should be tolerated. (Default: " + sizeLimit +
             ")");
  // The name is one character too long for the column, so this line starts further left.
  printf("  --dimension-limit C : Maximum image dimension (width or height) that should be "
         "tolerated.\n");
  // The line above still meets the text column: 2 spaces, 19 characters of name and 3 for " : "
  // make 24. The temporary string lives until the call returns, so passing its c_str() is valid.
  More(("Set to 0 to ignore. (Default: " + dimensionLimit + ")").c_str());
  Option("--", "Signal the end of options. Everything after this is interpreted as file names.");
  printf("\n");
  // Has to stay last: the --codec text sends the reader to the versions list "below".
  avifPrintVersions();
}
