/*
 * Declares the decoder program's command line by registering each argument with the parser,
 * together with its help text, a setter and the address of the member it fills. The members get
 * their values only when the parser runs, so registration comes first and the object must stay in
 * place until parsing is done. The closing number of a record is its help level: basic entries use
 * 0, advanced ones mostly 1 and benchmarking ones 2, and repeating -v reveals more. Registration
 * checks no combinations of options.
 */
#include "jxl/zelldec/decompress_args.h"

#include "jxl/extras/enc/encode.h"
#include "jxl/extras/enc/jpg.h"
#include "jxl/tools/args.h"

namespace jpegxl::tools {

void DecompressArgs::AddCommandLineOptions(CommandLineParser* cmdline) {
  // The encoder pointer is null when the library was built without JPEG writing. The answer
  // decides both the help text for OUTPUT and whether the JPEG options exist at all.
  const bool jpeg_writer_built = jxl::extras::GetJPEGEncoder() != nullptr;

  cmdline->AddPositional("INPUT", /*required=*/true,
                         "The compressed input file (JXL). Use '-' for input from stdin.",
                         &input_path, 0);

  std::string output_help = "The output format can be " + jxl::extras::ListOfEncodeCodecs();
  // Rebuilding a transcoded JPEG needs no pixel encoder, so it is still offered without the
  // writer.
  if (!jpeg_writer_built) output_help += ", JPEG (lossless reconstruction only)";
  output_help +=
      "\n"
      "    To extract metadata, use output format EXIF, XMP, or JUMBF.\n"
      "    The format is selected based on extension ('filename.png') or can be overwritten by "
      "using --output_format.\n"
      "    Use '-' for output to stdout (e.g. '- --output_format ppm')";
  // Marked required only for the usage line; a missing output is judged by the program.
  cmdline->AddPositional("OUTPUT", /*required=*/true, output_help, &output_path, 0);

  cmdline->AddHelpLine("\nBasic options:", 0);

  // The value is registered as plain text; the names listed in the help are not enforced by this
  // record. The format matters most with '-' as OUTPUT, which has no extension to go by.
  cmdline->AddOptionValue('\0', "output_format", "OUTPUT_FORMAT_DESC",
                          "Set the output format. This overrides the output format detected from "
                          "a potential file extension in the OUTPUT filename.\n"
                          "Must be one of png, apng, jpg, jpeg, npy, pgx, pam, pgm, ppm, pnm, "
                          "pfm, exr, exif, xmp, xml, jumb, jumbf when converted to lower case.",
                          &output_format, &ParseString, 1);

  // The first argument is the one-letter form; '\0' in other records means that there is only the
  // long name.
  cmdline->AddFlag('V', "version", "Print version number and exit.", &version, &SetBooleanTrue,
                   0);
  cmdline->AddFlag('\0', "quiet", "Silence output (except for errors).", &quiet, &SetBooleanTrue,
                   0);
  // The parser counts every -v itself; this record only makes the argument acceptable.
  cmdline->AddFlag('v', "verbose", "Verbose output; can be repeated and also applies to help (!).",
                   &verbose, &SetBooleanTrue, 0);

  cmdline->AddHelpLine("\nAdvanced options:", 1);

  // Signed because -1 is a valid choice. The accepted range is a separate matter, kept by
  // NumThreadsError: -1 to 1024 pass, while -2 and 1025 are refused.
  cmdline->AddOptionValue('\0', "num_threads", "N",
                          "Number of worker threads (-1 == use machine default, 0 == do not use "
                          "multithreading).",
                          &num_threads, &ParseSigned, 1);

  // The id is kept because the default depends on the output format, and the stored number alone
  // cannot show whether it was typed or is merely the initial value. OutputBitDepth later reads 0
  // as the codestream's depth, a positive value as that many bits and a negative one as the pixel
  // format's depth.
  bits_per_sample_id = cmdline->AddOptionValue(
      '\0', "bits_per_sample", "N",
      "Sets the output bit depth. The value 0 (default for PNM) means the original (input) bit "
      "depth.\n"
      "    The value -1 (default for other codecs) means it depends on the output format "
      "capabilities\n"
      "    and the input bit depth (e.g. decoding a 12-bit image to PNG will produce a 16-bit "
      "PNG).",
      &bits_per_sample, &ParseSigned, 1);

  // Parsed as a double but narrowed to float in PixelParams.
  cmdline->AddOptionValue('\0', "display_nits", "N",
                          "If set to a non-zero value, tone maps the image the given peak display "
                          "luminance.",
                          &display_nits, &ParseDouble, 1);

  // The description goes unchanged into the decoder's colour space setting for pixel output;
  // rebuilding a JPEG does not use it.
  cmdline->AddOptionValue(
      '\0', "color_space", "COLORSPACE_DESC",
      "Sets the desired output color space of the image. For example:\n"
      "      --color_space=RGB_D65_SRG_Per_SRG is sRGB with perceptual rendering intent\n"
      "      --color_space=RGB_D65_202_Rel_PeQ is Rec.2100 PQ with relative rendering intent",
      &color_space, &ParseString, 1);

  // PixelParams passes this on as the largest downsampling the decoder may use. JPEG
  // reconstruction ignores it and stays at 1.
  cmdline->AddOptionValue('s', "downsampling", "1|2|4|8",
                          "If the input JXL stream contains hints for target downsampling ratios,\n"
                          "    only decode what is needed to produce an image intended for this "
                          "downsampling ratio.",
                          &downsampling, &ParseUint32, 1);

  // One of the few settings that reach both routes: ReconstructionParams and PixelParams each copy
  // it.
  cmdline->AddFlag('\0', "allow_partial_files", "Allow decoding of truncated files.",
                   &allow_partial_files, &SetBooleanTrue, 1);

  // Without a JPEG writer these names are unknown to the parser, and the members behind them,
  // jpeg_quality_id included, keep their initial values.
  if (jpeg_writer_built) {
    cmdline->AddFlag('j', "pixels_to_jpeg",
                     "By default, if the input JXL is a recompressed JPEG file, zelldec "
                     "reconstructs that JPEG file.\n"
                     "    This flag causes the decoder to instead decode to pixels and encode a "
                     "new (lossy) JPEG.",
                     &pixels_to_jpeg, &SetBooleanTrue, 1);

    cmdline->AddFlag('J', "reconstruct_jpeg",
                     "Losslessly reconstruct a JPEG if possible, and fail otherwise.",
                     &reconstruct_jpeg, &SetBooleanTrue, 1);

    // Giving a quality implies --pixels_to_jpeg, yet this record sets only the number. The id
    // makes it possible to ask whether the option was given, which matters when someone types the
    // default: 95 typed and 95 left alone look the same in jpeg_quality.
    jpeg_quality_id = cmdline->AddOptionValue(
        'q', "jpeg_quality", "N",
        "Sets the JPEG output quality, default is 95. Setting this option implies "
        "--pixels_to_jpeg.",
        &jpeg_quality, &ParseUnsigned, 1);
  }

  cmdline->AddHelpLine("\nOptions for experimentation / benchmarking:", 2);

  // Both routes repeat the decoding this many times, but the output is written from the result
  // once the repetitions are over.
  cmdline->AddOptionValue('\0', "num_reps", "N",
                          "Sets the number of times to decompress the image. Useful for "
                          "benchmarking. Default is 1.",
                          &num_reps, &ParseUnsigned, 2);

  cmdline->AddFlag('\0', "disable_output", "No output file will be written (for benchmarking)",
                   &disable_output, &SetBooleanTrue, 2);

  cmdline->AddFlag('\0', "output_extra_channels",
                   "If set, all extra channels will be written either as part of the main output "
                   "file (e.g. alpha channel in png) or as separate output files with suffix -ecN "
                   "in their names. If not set, the (first) alpha channel will only be written "
                   "when the output format supports alpha channels and all other extra channels "
                   "won't be decoded. Files are concatenated when outputting to stdout. Only has "
                   "an effect when decoding to (A)PNG or PPM/PNM/PFM/PAM",
                   &output_extra_channels, &SetBooleanTrue, 2);

  cmdline->AddFlag('\0', "output_frames",
                   "If set, all frames will be written either as part of the main output file if "
                   "that supports animation, or as separate output files with suffix -N in their "
                   "names. Files are concatenated when outputting to stdout.",
                   &output_frames, &SetBooleanTrue, 2);

  cmdline->AddFlag('\0', "use_sjpeg", "Use sjpeg instead of libjpeg for JPEG output.",
                   &use_sjpeg, &SetBooleanTrue, 2);

  // The flag is phrased as a negative while the member is positive: giving it stores false, so the
  // member has to start out true for the flag to have an effect. PixelParams copies the member as
  // it stands, without inverting it.
  cmdline->AddFlag('\0', "norender_spotcolors", "Disables rendering of spot colors.",
                   &render_spotcolors, &SetBooleanFalse, 2);

  // Inverted in the same way: the flag stores false in coalescing, and layers are then delivered
  // separately instead of being merged into full frames.
  cmdline->AddFlag('\0', "no_coalescing", "Disables coalescing of layers.", &coalescing,
                   &SetBooleanFalse, 2);

  cmdline->AddOptionValue('\0', "preview_out", "FILENAME",
                          "If specified, writes the preview image to this file.", &preview_out,
                          &ParseString, 2);

  // This profile describes the decoded pixels, so it can change with --color_space; the one from
  // --orig_icc_out describes the image as it was encoded.
  cmdline->AddOptionValue('\0', "icc_out", "FILENAME",
                          "If specified, writes the ICC profile of the decoded image to this "
                          "file.",
                          &icc_out, &ParseString, 2);

  cmdline->AddOptionValue('\0', "orig_icc_out", "FILENAME",
                          "If specified, writes the ICC profile of the original image to this "
                          "file\n"
                          "    This can be different from the ICC profile of the decoded image if "
                          "--color_space was specified.",
                          &orig_icc_out, &ParseString, 2);

  cmdline->AddOptionValue('\0', "metadata_out", "FILENAME",
                          "If specified, writes metadata info to a JSON file. Used by the "
                          "conformance test script",
                          &metadata_out, &ParseString, 2);

  // Kept as text here and turned into three components by ParseBackgroundColor, which returns
  // false for what it does not recognise. For example, #FF8000 becomes 1.0, 128 / 255 = about
  // 0.502, and 0.
  cmdline->AddOptionValue('\0', "background", "#NNNNNN",
                          "Specifies the background color for the --alpha_blend option. "
                          "Recognized values are 'black', 'white' (default), or '#NNNNNN'",
                          &background, &ParseString, 2);

  // Blending needs the alpha channel even when the writer cannot store one. WithAlphaTwins serves
  // that purpose: a writer that takes only 3 channels also gets a 4-channel format to decode into,
  // and the extra channel is blended away before encoding.
  cmdline->AddFlag('\0', "alpha_blend",
                   "Blends alpha channel with the color image using background color specified "
                   "by --background (default is white).",
                   &alpha_blend, &SetBooleanTrue, 2);

  cmdline->AddFlag('\0', "print_read_bytes", "Print total number of decoded bytes.",
                   &print_read_bytes, &SetBooleanTrue, 2);
}

}  // namespace jpegxl::tools
