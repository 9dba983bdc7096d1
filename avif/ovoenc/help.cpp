/*
 * Prints the two usage texts, the short one on standard error and the long page on standard
 * output. The long page is built from top to bottom, so the order of the calls is the order the
 * reader sees. Option entries go through one formatter that keeps the columns aligned, while
 * headings and running text are printed directly. Sentences that quote a limit from the AVIF
 * headers are first formatted into a local buffer and then handed to that formatter. The functions
 * share no state beyond the output streams.
 */
#include "avif/ovoenc/help.h"

#include <cstdio>
#include <initializer_list>

#include <avif/avif.h>

#include "avif/io/dump.h"

namespace {

// One option: names and placeholder in a 34-character column, then the description; every further
// line of the description is indented to the description column.
void PrintOption(const char* names, std::initializer_list<const char*> lines) {
  // Tells the row that carries the names from the continuation rows. An empty list prints nothing
  // at all, not even the names.
  bool first = true;
  for (const char* line : lines) {
    if (first) {
      // The width pads but never cuts: `-q,--qcolor Q` has 13 characters and gets 21 spaces, while
      // the `--clap` entry fills the 34 exactly. A longer name would push its colon, and only its
      // own, to the right.
      printf("    %-34s: %s\n", names, line);
      first = false;
    } else {
      // 40 is 4 leading spaces, the 34-character column and the 2 characters of ": ". Change the
      // width above and this number has to change with it, or continuation rows no longer line up.
      printf("%40s%s\n", "", line);
    }
  }
}

// Called twice by syntaxLong, under the basic and again under the updatable options, so a change
// to the wording here shows in both places.
void PrintQualityOptions() {
  char color[80];
  char alpha[80];
  // With the limits 0 and 100 the sentence takes 49 characters, well inside the 80. A longer
  // wording would be cut at 79 characters by snprintf rather than overrun the buffer.
  snprintf(color, sizeof(color), "Quality for color in %d..%d where %d is lossless",
           AVIF_QUALITY_WORST, AVIF_QUALITY_BEST, AVIF_QUALITY_LOSSLESS);
  snprintf(alpha, sizeof(alpha), "Quality for alpha in %d..%d where %d is lossless",
           AVIF_QUALITY_WORST, AVIF_QUALITY_BEST, AVIF_QUALITY_LOSSLESS);
  // The braces hold only a pointer to the buffer, not a copy of its text. That is enough because
  // PrintOption has printed everything before it returns.
  PrintOption("-q,--qcolor Q", {color});
  PrintOption("--qalpha Q", {alpha});
}

// Describes the keys that `-a` passes to libaom, for instance `-a color:sharpness=2` for the
// colour planes alone. The paragraphs are themselves printf format strings, so a literal percent
// sign in them must be written twice; text handed to PrintOption is printed through %s and needs
// no doubling.
void PrintAomOptions() {
  printf("aom-specific advanced options:\n");
  printf("    1. <key>=<value> applies to both the color (YUV) planes and the alpha plane (if present).\n");
  printf("    2. color:<key>=<value> or c:<key>=<value> applies only to the color (YUV) planes.\n");
  printf("    3. alpha:<key>=<value> or a:<key>=<value> applies only to the alpha plane (if present).\n");
  printf("       Since the alpha plane is encoded as a monochrome image, the options that refer to the chroma planes,\n");
  printf("       such as enable-chroma-deltaq=B, should not be used with the alpha plane. In addition, the film grain\n");
  printf("       options are unlikely to make sense for the alpha plane.\n");
  printf("\n");
  printf("    When used with libaom 3.0.0 or later, any key-value pairs supported by the aom_codec_set_option() function\n");
  printf("    can be used. When used with libaom 2.0.x or older, the following key-value pairs can be used:\n");
  printf("\n");
  PrintOption("aq-mode=M", {"Adaptive quantization mode. 0=off (default), 1=variance, 2=complexity, 3=cyclic refresh"});
  PrintOption("cq-level=Q", {"Constant/Constrained Quality level in 0..63, end-usage must be set to cq or q"});
  PrintOption("enable-chroma-deltaq=B", {"Enable delta quantization in chroma planes. 0=disable (default), 1=enable"});
  PrintOption("end-usage=MODE", {"Rate control mode, one of 'vbr', 'cbr', 'cq', or 'q'"});
  PrintOption("sharpness=S", {"Bias towards block sharpness in rate-distortion optimization of transform coefficients in 0..7. (Default: 0)"});
  // The second string becomes a continuation row of the same entry, so the defaults stand under
  // the description and not beside a key of their own.
  PrintOption("tune=METRIC", {"Tune the encoder for distortion metric, one of 'psnr', 'ssim' or 'iq'.",
                              "(Default for color: still non-RGB images (libaom v3.13.0+): iq, otherwise: ssim; default for alpha: psnr)"});
  PrintOption("film-grain-test=TEST", {"Film grain test vectors in 0..16. 0=none (default), 1=test1, 2=test2, ... 16=test16"});
  PrintOption("film-grain-table=FILENAME", {"Path to file containing film grain parameters"});
  printf("\n");
}

}  // namespace

// Uses standard error, so nothing of it ends up in a redirected standard output. The two quality
// limits come from the AVIF headers, but the typical range is fixed text.
void syntaxShort() {
  fprintf(stderr, "Syntax: ovoenc [options] -q quality input.[jpg|jpeg|png|y4m] output.avif\n");
  fprintf(stderr, "where quality is between %d (worst quality) and %d (lossless).\n",
          AVIF_QUALITY_WORST, AVIF_QUALITY_LOSSLESS);
  fprintf(stderr, "Typical value is 60-80.\n\n");
  fprintf(stderr, "Try -h for an exhaustive list of options.\n");
}

// The entries are plain text with no link to the code that parses the options, so an option that
// is added, renamed or given another default has to be edited here by hand. Within a section each
// PrintOption call is one entry.
void syntaxLong() {
  printf("Syntax: ovoenc [options] input.[jpg|jpeg|png|y4m] output.avif\n");
  printf("Standard options:\n");
  PrintOption("-h,--help", {"Show syntax help (this page)"});
  PrintOption("-V,--version", {"Show the version number"});
  printf("\n");

  printf("Basic options:\n");
  PrintQualityOptions();
  char speed[160];
  // Only the range is filled in from the constants. The 0 and 10 later in the sentence and the
  // default of 6 are literal text and have to be kept in step by hand. With the bounds 0 and 10
  // the result is 127 characters long, which leaves some room in the 160.
  snprintf(speed, sizeof(speed),
           "Encoder speed in %d..%d where 0 is the slowest, 10 is the fastest. Or 'default' or 'd' "
           "for codec internal defaults. (Default: 6)",
           AVIF_SPEED_SLOWEST, AVIF_SPEED_FASTEST);
  PrintOption("-s,--speed S", {speed});
  printf("\n");

  printf("Advanced options:\n");
  PrintOption("-j,--jobs J", {"Number of jobs (worker threads), or 'all' to potentially use as many cores as possible. (Default: all)"});
  PrintOption("--no-overwrite", {"Never overwrite existing output file"});
  PrintOption("-o,--output FILENAME", {"Instead of using the last filename given as output, use this filename"});
  PrintOption("-l,--lossless", {"Set all defaults to encode losslessly, and emit warnings when settings/input don't allow for it"});
  // Each string in the list is one row, so this entry takes three. The commas matter: two
  // neighbouring literals without one would be joined by the compiler into a single long row.
  PrintOption("-d,--depth D[,Dextension]",
              {"D is the output bit depth per channel. D must be 8, 10 or 12. (JPEG/PNG only; y4m: D must match the input bit depth, and Dextension is unsupported)",
               "If specified, Dextension adds a hidden encoded image of Dextension bit depth in the same file as the primary image to reach 16-bit depth at decoding.",
               "See avifSampleTransformRecipe for the supported combinations (8,8 and 12,4 and 12,8)."});
  PrintOption("-y,--yuv FORMAT",
              {"Output format, one of 'auto' (default), 444, 422, 420 or 400. Ignored for y4m (y4m format is retained)",
               "For JPEG, auto honors the JPEG's internal format, if possible. For grayscale PNG, auto defaults to 400. For all other cases, auto defaults to 444"});
  PrintOption("-p,--premultiply", {"Premultiply color by the alpha channel and signal this in the AVIF"});
  PrintOption("--sharpyuv", {"Use sharp RGB to YUV420 conversion (if supported). Ignored for y4m or if output is not 420."});
  PrintOption("--stdin", {"Read input from stdin instead of file paths. No other input is allowed. The input format is assumed to be y4m unless --input-format is specified. The output file path must still be provided."});
  PrintOption("--input-format FORMAT", {"File format of the input data. One of: jpeg/png/y4m/auto. (Default: auto, except for stdin where auto is not supported and the default is y4m)"});
  // Example: 1/13/6 stands for BT.709 primaries, the sRGB transfer curve and BT.601 matrix
  // coefficients, and a last number of 0 selects the identity matrix. The range flag is the
  // remaining field of an nclx box, which is why the text sends the reader to `-r`.
  PrintOption("--cicp,--nclx P/T/M",
              {"Set CICP values (nclx colr box) (3 raw numbers, use -r to set range flag)",
               "P = color primaries", "T = transfer characteristics", "M = matrix coefficients",
               "Use 2 for any you wish to leave unspecified"});
  PrintOption("-r,--range RANGE", {"YUV range, one of 'limited' or 'l', 'full' or 'f'. (JPEG/PNG only, default: full; For y4m, range is retained)"});
  PrintOption("--target-size S", {"Set target file size in bytes (up to 7 times slower)"});
  PrintOption("--progressive", {"Automatically set parameters to encode a simple layered image supporting progressive rendering from a single input frame."});
  char layered[160];
  // The layer limit is a library constant, so the sentence is formatted at run time instead of
  // repeating the number.
  snprintf(layered, sizeof(layered),
           "Encode a layered AVIF. Each input is encoded as one layer and at most %d layers can be "
           "encoded.",
           AVIF_MAX_AV1_LAYER_COUNT);
  PrintOption("--layered", {layered});
  // Columns come first: 3x2 means 3 columns and 2 rows, so 6 cells.
  PrintOption("-g,--grid MxN",
              {"Encode a single-image grid AVIF with M cols & N rows. Either supply MxN identical W/H/D images, or a single",
               "image that can be evenly split into the MxN grid and follow AVIF grid image restrictions. The grid will adopt",
               "the color profile of the first image supplied."});
  PrintOption("-c,--codec C", {"Codec to use (choose from versions list below)"});
  PrintOption("--exif FILENAME", {"Provide an Exif metadata payload to be associated with the primary item (implies --ignore-exif)"});
  PrintOption("--xmp FILENAME", {"Provide an XMP metadata payload to be associated with the primary item (implies --ignore-xmp)"});
  PrintOption("--icc FILENAME", {"Provide an ICC profile payload to be associated with the primary item (implies --ignore-icc)"});
  // A frame lasts duration / timescale seconds: with a timescale of 30, a duration of 1 gives 30
  // frames per second and a duration of 2 gives 15.
  PrintOption("--timescale,--fps V",
              {"Timescale for image sequences. If all frames are 1 timescale in length, this is equivalent to frames per second. (Default: 30)",
               "If neither duration nor timescale are set, ovoenc will attempt to use the framerate stored in a y4m header, if present."});
  PrintOption("--creation-time", {"Creation time for image sequences, in seconds since 1970-01-01 00:00:00 UTC (the Unix epoch). (Default: 0, use the modification time)"});
  PrintOption("--modification-time", {"Modification time for image sequences, in seconds since 1970-01-01 00:00:00 UTC (the Unix epoch). (Default: 0, use the current time)"});
  PrintOption("-k,--keyframe INTERVAL", {"Maximum keyframe interval for image sequences (any set of INTERVAL consecutive frames will have at least one keyframe). Set to 0 to disable (default)."});
  PrintOption("--ignore-exif", {"If the input file contains embedded Exif metadata, ignore it (no-op if absent)"});
  PrintOption("--ignore-xmp", {"If the input file contains embedded XMP metadata, ignore it (no-op if absent)"});
  PrintOption("--ignore-profile,--ignore-icc", {"If the input file contains an embedded color profile, ignore it (no-op if absent)"});
  PrintOption("--pasp H,V", {"Add pasp property (aspect ratio). H=horizontal spacing, V=vertical spacing"});
  // Takes the position and size of a rectangle in pixels, while `--clap` below takes the four
  // fractions of the box itself, whose offsets are measured between the centres of the aperture
  // and the image.
  PrintOption("--crop CROPX,CROPY,CROPW,CROPH", {"Add clap property (clean aperture), but calculated from a crop rectangle"});
  PrintOption("--clap WN,WD,HN,HD,HON,HOD,VON,VOD", {"Add clap property (clean aperture). Width, Height, HOffset, VOffset (in numerator/denominator pairs)"});
  PrintOption("--irot ANGLE", {"Add irot property (rotation), in 0..3. Makes (90 * ANGLE) degree rotation anti-clockwise"});
  PrintOption("--imir AXIS", {"Add imir property (mirroring). 0=top-to-bottom, 1=left-to-right"});
  PrintOption("--clli MaxCLL,MaxPALL", {"Add clli property (content light level information)."});
  PrintOption("--repetition-count N", {"Number of times an animated image sequence will be repeated, or 'infinite' for infinite repetitions. (Default: infinite)"});
  PrintOption("--", {"Signal the end of options. Everything after this is interpreted as file names."});
  printf("\n");

  printf("Updatable options:\n");
  printf("  The following options can optionally have a :u (or :update) suffix like `-q:u Q`, to apply only to input files appearing after the option:\n");
  // Repeats the quality entries of the basic section, because these options also accept the update
  // suffix explained just above.
  PrintQualityOptions();
  PrintOption("--tilerowslog2 R", {"log2 of number of tile rows in 0..6. (Default: 0)", "If specified, switch to manual tiling."});
  PrintOption("--tilecolslog2 C", {"log2 of number of tile columns 0..6. (Default: 0)", "If specified, switch to manual tiling."});
  PrintOption("--autotiling", {"Set --tilerowslog2 and --tilecolslog2 automatically", "If specified, switch to automatic tiling.",
                               "ovoenc starts in automatic tiling mode."});
  PrintOption("--min QP", {"Deprecated, use -q 0..100 instead"});
  PrintOption("--max QP", {"Deprecated, use -q 0..100 instead"});
  PrintOption("--minalpha QP", {"Deprecated, use --qalpha 0..100 instead"});
  PrintOption("--maxalpha QP", {"Deprecated, use --qalpha 0..100 instead"});
  PrintOption("--scaling-mode N[/D]", {"Set frame (layer) scaling mode as given fraction. If omitted, the denominator defaults to 1. (Default: 1/1)"});
  PrintOption("--duration D", {"Frame durations (in timescales) (default: 1). This option always applies to following inputs with or without the `:u` suffix."});
  PrintOption("-a,--advanced KEY[=VALUE]", {"Pass an advanced, codec-specific key/value string pair directly to the codec. ovoenc will warn on any not used by the codec."});
  printf("\n");

  // The key/value block describes libaom; print it only when that codec is built in.
  if (avifCodecName(AVIF_CODEC_CHOICE_AOM, 0) != nullptr) PrintAomOptions();

  // Has to stay at the end of the page: the `--codec` entry sends the reader to the versions list
  // below it.
  avifPrintVersions();
}
