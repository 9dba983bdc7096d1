"""zelldec's command line: help and version, the table of rejected command lines with their
exact messages, quiet and verbose output, timing repetitions."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelldec_support as zs  # noqa: E402

import lumra_test  # noqa: E402


class HelpAndVersion(zs.ZelldecTestCase):
    def test_no_arguments_prints_help_and_succeeds(self):
        result = self.assertDecodes()
        out = result.stdout.decode()
        self.assertTrue(out.startswith("Usage: %s INPUT OUTPUT [OPTIONS...]\n" % zs.zelldec_path()))
        self.assertIn("Add -v (up to a total of 2 times) to see more options.\n", out)
        self.assertRegex(result.stderr.decode(), r"^JPEG XL decoder v0\.11\.2 \[.*\] \{.*\}\n$")

    def test_help_with_two_v_lists_everything(self):
        out = self.assertDecodes("-h", "-v", "-v").stdout.decode()
        self.assertIn(" --print_read_bytes\n    Print total number of decoded bytes.\n", out)
        self.assertTrue(out.endswith("All options are shown above.\n"))

    def test_version_goes_to_stdout_before_any_banner(self):
        result = self.assertDecodes("--version")
        self.assertRegex(result.stdout.decode(), r"^zelldec v0\.11\.2 \[[A-Z0-9_, :a-z]+\] \{.+\}\n$")
        self.assertEqual(result.stderr, b"")

    def test_quiet_silences_banner(self):
        result = self.assertDecodes("--quiet", "-h")
        self.assertEqual(result.stderr, b"")


class RejectedCommandLines(zs.ZelldecTestCase):
    def setUp(self):
        super().setUp()
        self.jxl, _ = self.make_jxl("in.jxl", "--size", "4x4", raw=False)

    def test_table(self):
        use = "Use '%s -h' for more information\n" % zs.zelldec_path()
        j = self.jxl
        missing = self.path("missing.jxl")
        o = self.path
        cases = [
            (["--nope"], "Unknown argument: --nope\n" + use),
            (["-q5", j, o("o.jpg")], "Unknown argument: -q5\n" + use),
            (["--num_threads", "abc", j], "Unable to interpret as signed integer: abc.\n"
             "Error parsing flag --num_threads\n" + use),
            (["--num_threads=-2", j, o("o.png")],
             "Invalid flag value for --num_threads: must be -1, 0 or positive.\n" + use),
            (["--num_threads=1025", j, o("o.png")],
             "Invalid flag value for --num_threads: at most 1024 worker threads.\n" + use),
            (["--quiet=1"], "--quiet didn't expect any argument passed to it.\n"
             "Error parsing flag --quiet=1\n" + use),
            ([j, o("o.png"), "--num_reps"], "--num_reps expected an argument but none passed.\n"
             "Error parsing flag --num_reps\n" + use),
            ([j, o("a.png"), o("b.png")], "Unknown argument: %s\n" % o("b.png") + use),
            ([missing, o("o.png")], "couldn't load %s\n" % missing),
            ([j], "No output file specified and --disable_output flag not passed.\n"),
            ([j, o("o.png"), "-J"], "Error: --reconstruct_jpeg requires output format to be JPEG.\n"),
            ([j, o("o.jpg"), "-J", "-j"], "Error: --pixels_to_jpeg and --jpeg_quality cannot be "
             "used with --reconstruct_jpeg.\n"),
            ([j, o("o.jpg"), "-J", "-q", "90"], "Error: --pixels_to_jpeg and --jpeg_quality cannot "
             "be used with --reconstruct_jpeg.\n"),
            ([j, o("o.jpg"), "-J"], "Error: could not decode losslessly to JPEG.\n"),
            ([j, o("o.tif")], "can't decode to the file extension '.tif'.\n"),
            ([j, o("o.png"), "--output_format", "tiff"], "can't decode to the file extension '.tiff'.\n"),
            ([j, o("noextension")], "couldn't detect output format, consider using --output_format.\n"),
            ([j, "-"], "couldn't detect output format, consider using --output_format.\n"),
            ([j, o("o.exr")], "can't decode to the file extension '.exr'.\n"),
            ([j, o("o.png"), "--alpha_blend", "--background", "grey"], "Invalid background color grey\n"),
            ([j, o("o.png"), "--alpha_blend", "--background=#zzzzzz"], "Invalid background color #zzzzzz\n"),
            ([j, o("o.jpg"), "-j", "--use_sjpeg"], "Encode failed\n"),
            ([j, o("o.png"), "--color_space", "nonsense"], "DecompressJxlToPackedPixelFile failed\n"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                result = self.zelldec("--quiet", *args)
                self.assertFailsCleanly(result)
                self.assertTrue(result.stderr.decode().endswith(expected),
                                "stderr: %r" % result.stderr.decode())
                self.assertFalse(os.path.exists(self.path("o.png")))

    def test_exr_warns_about_colour_space_even_when_quiet(self):
        result = self.zelldec("--quiet", self.jxl, self.path("o.exr"), "--color_space", "sRGB")
        self.assertFailsCleanly(result)
        self.assertEqual(result.stderr.decode(), "Warning: colorspace ignored for EXR output\n"
                         "can't decode to the file extension '.exr'.\n")

    def test_not_jpeg_xl_input(self):
        junk = self.path("junk.jxl")
        with open(junk, "wb") as f:
            f.write(lumra_png())
        result = self.zelldec(junk, self.path("o.png"))
        self.assertFailsCleanly(result)
        self.assertStderrHas(result, "DecompressJxlToPackedPixelFile failed\n")

    def test_truncated_input_fails_and_partial_decode_is_optional(self):
        data = self.read(self.jxl)
        cut = self.path("cut.jxl")
        with open(cut, "wb") as f:
            f.write(data[:len(data) // 2])
        result = self.zelldec(cut, self.path("o.png"))
        self.assertFailsCleanly(result)
        self.assertStderrHas(result, "and --allow_partial_files is not present.\n",
                             "DecompressJxlToPackedPixelFile failed\n")
        self.assertFalse(os.path.exists(self.path("o.png")))

    def test_partial_file_decodes_on_request(self):
        big, _ = self.make_jxl("big.jxl", "--size", "256x256", "--pattern", "gradient",
                               "--distance", "1", "--progressive", raw=False)
        data = self.read(big)
        cut = self.path("cut.jxl")
        with open(cut, "wb") as f:
            f.write(data[:len(data) * 2 // 3])
        result = self.zelldec(cut, self.path("o.png"))
        self.assertFailsCleanly(result)
        self.assertStderrHas(result, "Input file is truncated (total bytes: %d, processed bytes: "
                             % (len(data) * 2 // 3))
        self.assertDecodes(cut, self.path("o.png"), "--allow_partial_files")
        self.assertEqual(lumra_test.magick("identify", "-format", "%w %h", self.path("o.png")),
                         b"256 256")

    def test_oversized_header_is_refused_without_allocating(self):
        huge, _ = self.make_jxl("huge.jxl", "--header-only", "--size", "1073741824x1073741824",
                                raw=False)
        result = self.zelldec(huge, self.path("o.png"))
        self.assertFailsCleanly(result)
        self.assertStderrHas(result, "Image too big\n", "DecompressJxlToPackedPixelFile failed\n")


def lumra_png():
    return lumra_test.png_bytes(2, 1, [b"\x00\x00\x00\xff\xff\xff"], 2)


class ProgressAndTiming(zs.ZelldecTestCase):
    def setUp(self):
        super().setUp()
        self.jxl, _ = self.make_jxl("in.jxl", "--size", "40x30", raw=False)

    def test_verbose_lines(self):
        out = self.path("o.png")
        result = self.assertDecodes(self.jxl, out, "-v")
        err = result.stderr.decode()
        self.assertIn("Read %d compressed bytes.\n" % os.path.getsize(self.jxl), err)
        self.assertIn("Decoded to pixels.\n", err)
        self.assertIn("Wrote output to %s\n" % out, err)
        self.assertRegex(err, r"\n40 x 30, [0-9.]+ MP/s( \[[0-9., ]+\])?, \d+ threads\.\n$")

    def test_repetitions_and_decoded_byte_count(self):
        result = self.assertDecodes(self.jxl, "--disable_output", "--num_reps", "3",
                                    "--num_threads", "2", "--print_read_bytes")
        err = result.stderr.decode()
        self.assertIn("Decoded bytes: %d\n" % os.path.getsize(self.jxl), err)
        self.assertRegex(err, r"40 x 30, (geomean|median): [0-9.]+ MP/s.*, 3 reps, 2 threads\.\n$")

    def test_disable_output_with_a_name_writes_nothing(self):
        out = self.path("o.png")
        result = self.assertDecodes(self.jxl, out, "--disable_output")
        self.assertIn("Decoding will be performed, but the result will be discarded.\n",
                      result.stderr.decode())
        self.assertFalse(os.path.exists(out))

    def test_quiet_keeps_only_requested_counts(self):
        result = self.assertDecodes("--quiet", self.jxl, self.path("o.png"), "--print_read_bytes")
        self.assertEqual(result.stderr.decode(),
                         "Decoded bytes: %d\n" % os.path.getsize(self.jxl))

    def test_zero_repetitions(self):
        result = self.assertDecodes(self.jxl, "--disable_output", "--num_reps", "0")
        self.assertNotIn("threads.", result.stderr.decode())
        result = self.zelldec(self.jxl, self.path("o.png"), "--num_reps", "0")
        self.assertFailsCleanly(result)
        self.assertStderrHas(result, "Decoded to pixels.\n", "Encode failed\n")

    def test_no_worker_threads(self):
        result = self.assertDecodes(self.jxl, self.path("o.ppm"), "--num_threads", "0")
        self.assertIn(", 0 threads.\n", result.stderr.decode())


if __name__ == "__main__":
    unittest.main()
