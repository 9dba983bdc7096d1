"""ovoenc's command line: help and version, rejected command lines with their exact messages, and
where updatable settings land."""

import os
import re
import unittest

import numpy as np

import lumra_test
import ovoenc_fixtures as fx

HERE = os.path.dirname(os.path.abspath(__file__))
FAST = ["-c", "aom", "-s", "10", "-j", "2"]


class OvoencTestCase(lumra_test.ProgramTestCase):
    def setUp(self):
        super().setUp()
        fx.write_png(self.path("a.png"), fx.photo_like(64, 64))
        fx.write_png(self.path("b.png"), fx.photo_like(64, 64, seed=2))
        fx.write_png(self.path("small.png"), fx.photo_like(32, 32))
        fx.write_png(self.path("wide.png"), fx.photo_like(150, 64))
        fx.write_y4m(self.path("s.y4m"), 64, 64, frames=2)
        fx.write_y4m(self.path("t.y4m"), 32, 32, frames=1)
        fx.write_y4m(self.path("ten.y4m"), 64, 64, frames=1, tag="C420p10", depth=10)
        with open(self.path("text.png"), "w") as f:
            f.write("not an image at all\n")
        os.symlink("missing.tbl", self.path("dangling.tbl"))
        os.mkdir(self.path("folder.tbl"))

    def ovoenc(self, *args, stdin=b"", timeout=600):
        return self.run_program("ovoenc", *args, stdin=stdin, cwd=self.tmp, timeout=timeout)


class HelpAndVersion(OvoencTestCase):
    def test_help_page_is_exact_and_ends_with_the_versions(self):
        for flag in ("-h", "--help"):
            result = self.ovoenc(flag)
            self.assertSucceeds(result)
            out = result.stdout.decode()
            with open(os.path.join(HERE, "help_expected.txt")) as f:
                expected = f.read()
            self.assertEqual(out[:len(expected)], expected)
            rest = out[len(expected):].split("\n")
            self.assertTrue(rest[0].startswith("Version: "), rest)
            self.assertIn("aom [enc/dec]", rest[0])
            self.assertTrue(rest[1].startswith("libyuv : "), rest)
            self.assertEqual(rest[2:], ["", ""])

    def test_version(self):
        result = self.ovoenc("-V")
        self.assertSucceeds(result)
        self.assertRegex(result.stdout.decode(), r"^Version: \S+ \(.*\)\nlibyuv : ")

    def test_no_argument_prints_the_short_usage(self):
        result = self.ovoenc()
        self.assertFailsCleanly(result)
        self.assertEqual(
            result.stderr.decode(),
            "Syntax: ovoenc [options] -q quality input.[jpg|jpeg|png|y4m] output.avif\n"
            "where quality is between 0 (worst quality) and 100 (lossless).\n"
            "Typical value is 60-80.\n\n"
            "Try -h for an exhaustive list of options.\n")

    def test_unknown_option_prints_the_help_after_the_error(self):
        result = self.ovoenc("--bogus", "a.png", "out.avif")
        self.assertFailsCleanly(result)
        self.assertEqual(result.stderr.decode(), "ERROR: unrecognized option --bogus\n\n")
        self.assertTrue(result.stdout.decode().startswith("Syntax: ovoenc [options] input."))


# (arguments, text that must appear verbatim on standard error). Each runs with aom at speed 10.
BAD_COMMAND_LINES = [
    (["-q"], "-q requires an argument."),
    (["--min", "-5", "a.png", "out.avif"], "--min requires an argument."),
    (["-o", "-", "a.png"], "-o requires an argument."),
    (["-q:x", "50", "a.png", "out.avif"], "ERROR: Unknown option suffix in flag -q:x.\n"),
    (["-j:u", "2", "a.png", "out.avif"], "ERROR: unrecognized option -j:u\n"),
    (["-y", "auto", "a.png", "out.avif"], "ERROR: invalid format: auto\n"),
    (["-g", "0x2", "a.png", "out.avif"], "ERROR: Invalid grid dims (valid dim range [1-256]): 0x2\n"),
    (["-g", "257x1", "a.png", "out.avif"],
     "ERROR: Invalid grid dims (valid dim range [1-256]): 257x1\n"),
    (["-g", "2", "a.png", "out.avif"], "ERROR: Invalid grid dims: 2\n"),
    (["-g", "4294967298x1", "a.png", "out.avif"],
     "ERROR: Invalid grid dims (valid dim range [1-256]): 4294967298x1\n"),
    (["-d", "9", "a.png", "out.avif"], "ERROR: unsupported depth or depth extension: 9\n"),
    (["-d", "8,5", "a.png", "out.avif"], "ERROR: unsupported depth or depth extension: 8,5\n"),
    (["-d", ",", "a.png", "out.avif"], "ERROR: invalid depth and depth extension combination: ,\n"),
    (["--input-format", "gif", "a.png", "out.avif"],
     "ERROR: invalid stdin file format (expected one of jpeg/png/y4m/auto): gif\n"),
    (["-r", "wide", "a.png", "out.avif"], "ERROR: Unknown range: wide\n"),
    (["--cicp", "1/13", "a.png", "out.avif"], "ERROR: Invalid CICP value: 1/13\n"),
    (["--duration", "0", "a.png", "out.avif"], "ERROR: Invalid duration: 0\n"),
    (["--duration:x", "3", "a.png", "out.avif"], "ERROR: Unknown option suffix in flag --duration:x.\n"),
    (["--fps", "0", "a.png", "out.avif"], "ERROR: Invalid timescale: 0\n"),
    (["-c", "bogus", "a.png", "out.avif"], "ERROR: Unrecognized codec: bogus\n"),
    (["-c", "dav1d", "a.png", "out.avif"], "ERROR: Codec cannot encode: dav1d\n"),
    (["--pasp", "1", "a.png", "out.avif"], "ERROR: Invalid pasp values: 1\n"),
    (["--crop", "1,2,3", "a.png", "out.avif"], "ERROR: Invalid crop values: 1,2,3\n"),
    (["--clap", "1,2,3,4,5,6,7", "a.png", "out.avif"], "ERROR: Invalid clap values: 1,2,3,4,5,6,7\n"),
    (["--irot", "4", "a.png", "out.avif"], "ERROR: Invalid irot angle: 4\n"),
    (["--imir", "2", "a.png", "out.avif"], "ERROR: Invalid imir axis: 2\n"),
    (["--clli", "70000,1", "a.png", "out.avif"], "ERROR: Invalid clli values: 70000,1\n"),
    (["--scaling-mode", "1/", "a.png", "out.avif"], "ERROR: Invalid scaling mode: 1/\n"),
    (["--progressive", "--layered", "a.png", "out.avif"],
     "ERROR: Can not use both --progressive and --layered\n"),
    (["--exif", "missing.exif", "a.png", "out.avif"], "ERROR: Unable to read Exif metadata: missing.exif\n"),
    (["--xmp", "missing.xmp", "a.png", "out.avif"], "ERROR: Unable to read XMP metadata: missing.xmp\n"),
    (["--icc", "missing.icc", "a.png", "out.avif"], "ERROR: Unable to read ICC profile: missing.icc\n"),
    # The codec library would carry on without a film grain table it cannot read.
    (["-a", "film-grain-table=missing.tbl", "a.png", "out.avif"],
     "ERROR: Unable to read film grain table: missing.tbl (No such file or directory)\n"),
    (["-a", "c:film-grain-table=dangling.tbl", "a.png", "out.avif"],
     "ERROR: Unable to read film grain table: dangling.tbl (No such file or directory)\n"),
    (["-a:u", "alpha:film-grain-table=folder.tbl", "a.png", "b.png", "out.avif"],
     "ERROR: Unable to read film grain table: folder.tbl (Is a directory)\n"),
    (["-a", "film-grain-table", "a.png", "out.avif"],
     "ERROR: Unable to read film grain table:  (No such file or directory)\n"),
    (["a.png", "b.png", "--stdin", "out.avif"],
     "ERROR: there cannot be any other input if --stdin is specified\n"),
    (["--stdin", "a.png", "out.avif"],
     "ERROR: there cannot be any other input if --stdin is specified\n"),
    (["--stdin"], "ERROR: no output specified\n"),
    (["--stdin", "--stdin", "out.avif"],
     "ERROR: there cannot be any other input if --stdin is specified\n"),
    (["a.png"], "ERROR: no output specified\n"),
    (["-o", "out.avif"], "ERROR: no input specified\n"),
    (["-l", "-y", "420", "a.png", "out.avif"],
     "When set, the pixel format can only be 444 in lossless mode. 400 also works if the input "
     "is grayscale.\n"),
    (["-l", "-r", "limited", "a.png", "out.avif"], "Range has to be full in lossless mode.\n"),
    (["-l", "--cicp", "1/13/6", "a.png", "out.avif"],
     "Matrix coefficients have to be identity, YCgCo-Re, or YCgCo-Ro in lossless mode.\n"),
    (["-l", "-q", "90", "a.png", "out.avif"],
     "ERROR: Quality cannot be set in lossless mode, except to 100.\n"),
    (["-l", "--min", "0", "--max", "10", "a.png", "out.avif"],
     "ERROR: Quantizers cannot be set in lossless mode, except to 0.\n"),
    (["-l", "-c", "rav1e", "a.png", "out.avif"], "ERROR: rav1e does not support lossless encoding yet.\n"),
    (["-l", "--target-size", "1000", "a.png", "out.avif"],
     "ERROR: --target-size cannot be used with --lossless: a lossless encoding has only one size.\n"),
    (["--progressive", "-q", "5", "a.png", "out.avif"],
     "ERROR: --qcolor must be at least 10 when using --progressive.\n"),
    (["--progressive", "a.png", "b.png", "out.avif"], "ERROR: --progressive only supports one input.\n"),
    (["--layered", "a.png", "a.png", "a.png", "a.png", "a.png", "out.avif"],
     "Encoding layered AVIF required 2 to 4 inputs, but got 5.\n"),
    (["--layered", "a.png", "out.avif"], "Encoding layered AVIF required 2 to 4 inputs, but got 1.\n"),
    (["--layered", "-g", "2x2", "a.png", "b.png", "out.avif"],
     "Layered grid image unimplemented in ovoenc.\n"),
    (["--autotiling", "--tilerowslog2", "2", "a.png", "out.avif"],
     "ERROR: --autotiling is specified but --tilerowslog2 or --tilecolslog2 is also specified for "
     "current input.\n"),
    (["--min", "10", "a.png", "out.avif"],
     "ERROR: --min and --max must be either both specified or both unspecified for input a.png.\n"),
    (["--maxalpha", "10", "a.png", "out.avif"],
     "ERROR: --minalpha and --maxalpha must be either both specified or both unspecified for "
     "input a.png.\n"),
    (["-q", "50", "--qalpha", "50", "--target-size", "100", "a.png", "out.avif"],
     "ERROR: --target-size is used with constrained --qcolor and --qalpha \n"),
    (["text.png", "out.avif"], "Unrecognized file format for input file: text.png\n"),
    (["missing.png", "out.avif"], "ERROR: Couldn't read unknown file missing.png\n"),
    (["--input-format", "png", "s.y4m", "out.avif"], "ERROR: Couldn't read PNG file s.y4m\n"),
    (["-l", "s.y4m", "out.avif"],
     "matrixCoefficients may not be set to identity (0) when subsampling.\n"),
    (["-d", "10,8", "a.png", "out.avif"], "ERROR: Unsupported bit depth extension scheme: 10 + 8\n"),
    (["-d", "10", "s.y4m", "out.avif"],
     "ERROR: --depth 10 does not match Y4M bit depth 8; Y4M bit-depth conversion is not supported\n"),
    (["-d", "8,8", "s.y4m", "out.avif"], "ERROR: --depth 8,8 is not supported for Y4M input\n"),
    (["-g", "2x2", "a.png", "b.png", "out.avif"],
     "ERROR: Not enough input files for grid image! (expecting 4, or a single image to be split)\n"),
    (["-g", "4x1", "wide.png", "out.avif"],
     "ERROR: There are too many cells horizontally (4) to have at least 64 pixels per cell.\n"),
    (["-g", "2x1", "a.png", "-q:u", "40", "b.png", "out.avif"],
     "ERROR: Grid image cannot use different settings for each cell.\n"),
    (["s.y4m", "t.y4m", "out.avif"], "ERROR: Image sequence dimensions mismatch, [64x64] vs [32x32]: t.y4m\n"),
    (["s.y4m", "ten.y4m", "out.avif"], "ERROR: Image sequence depth mismatch, [8] vs [10]: ten.y4m\n"),
    (["a.png", "small.png", "out.avif"],
     "ERROR: Image sequence dimensions mismatch, [64x64] vs [32x32]: small.png\n"),
    (["--layered", "a.png", "small.png", "out.avif"],
     "ERROR: Image layer dimensions mismatch, [64x64] vs [32x32]: small.png\n"),
    (["--layered", "s.y4m", "a.png", "out.avif"],
     "ERROR: Layered encoding does not support input with multiple frames: s.y4m.\n"),
    (["--crop", "40,40,40,40", "a.png", "out.avif"],
     "ERROR: Impossible crop rect: imageSize:[64x64], cropRect:[40,40, 40x40] - "),
    # The crop is converted against the first image, which in a grid of inputs is one cell.
    (["-g", "2x1", "--crop", "0,0,100,64", "a.png", "b.png", "out.avif"],
     "ERROR: Impossible crop rect: imageSize:[64x64], cropRect:[0,0, 100x64] - "),
    (["--clap", "64,1,64,0,0,1,0,1", "a.png", "out.avif"],
     "ERROR: Invalid clap: width:[64 / 1], height:[64 / 0], horizOff:[0 / 1], vertOff:[0 / 1] - "),
    (["--scaling-mode", "1/2", "a.png", "out.avif"],
     "ERROR: --scaling-mode 1/2 cannot be used for a single still image with aom; use it with "
     "--layered or an image sequence.\n"),
    (["--scaling-mode", "3/4", "-g", "2x1", "a.png", "b.png", "out.avif"],
     "ERROR: --scaling-mode 3/4 cannot be used for a single still image with aom"),
    (["--sharpyuv", "-y", "420", "a.png", "out.avif"], "ERROR: Couldn't read unknown file a.png\n"),
    (["-a", "no-such-aom-option=1", "a.png", "out.avif"], "ERROR: Failed to encode image: "),
    (["-a:u", "no-such-aom-option=1", "a.png", "b.png", "out.avif"], "ERROR: Failed to encode image: "),
]


class BadCommandLines(OvoencTestCase):
    def test_each_bad_command_line_fails_with_its_message_and_writes_nothing(self):
        for args, message in BAD_COMMAND_LINES:
            with self.subTest(args=args):
                full = ([] if "-c" in args else ["-c", "aom"]) + ["-s", "10", "-j", "2"] + args
                result = self.ovoenc(*full)
                self.assertFailsCleanly(result)
                self.assertIn(message, result.stderr.decode())
                self.assertFalse(os.path.exists(self.path("out.avif")))
                self.assertNotIn("Wrote AVIF", result.stdout.decode())

    def test_empty_standard_input_fails_without_a_message(self):
        result = self.ovoenc(*FAST, "out.avif", "--stdin", stdin=b"")
        self.assertFailsCleanly(result)
        self.assertEqual(result.stderr.decode(), "")
        self.assertFalse(os.path.exists(self.path("out.avif")))

    def test_standard_input_that_is_not_y4m_names_the_input_format_option(self):
        result = self.ovoenc(*FAST, "out.avif", "--stdin", stdin=open(self.path("a.png"), "rb").read())
        self.assertFailsCleanly(result)
        stderr = result.stderr.decode()
        self.assertIn("ERROR: Couldn't read Y4M file from standard input\n", stderr)
        self.assertIn("Specify --input-format if the standard input is not Y4M\n", stderr)


# One entry for every frame: luma grain with a flat scaling, no chroma grain, no autoregression
# beyond lag 3's zero coefficients.
GRAIN_TABLE = (
    "filmgrn1\n"
    "E 0 9223372036854775807 1 1234 1\n"
    "\tp 3 7 0 11 0 1 128 192 256 128 192 256\n"
    "\tsY 2  0 20 255 20\n"
    "\tsCb 0\n"
    "\tsCr 0\n"
    "\tcY" + " 0" * 24 + "\n"
    "\tcCb" + " 0" * 25 + "\n"
    "\tcCr" + " 0" * 25 + "\n").encode()


class FilmGrainTables(OvoencTestCase):
    def encode(self, *options):
        result = self.ovoenc(*FAST, *options, "a.png", "out.avif", timeout=60)
        self.assertSucceeds(result)
        with open(self.path("out.avif"), "rb") as f:
            data = f.read()
        os.remove(self.path("out.avif"))
        return data

    def test_a_readable_table_is_left_to_the_library_and_a_fifo_is_read_once(self):
        with open(self.path("grain.tbl"), "wb") as f:
            f.write(GRAIN_TABLE)
        with_table = self.encode("-a", "film-grain-table=grain.tbl")
        self.assertNotEqual(with_table, self.encode())

        fifo = self.path("grain.fifo")
        os.mkfifo(fifo)
        writer = lumra_test.FifoPeer(fifo, GRAIN_TABLE)
        try:
            self.assertEqual(self.encode("-a", "film-grain-table=grain.fifo"), with_table)
        finally:
            writer.finish()

    @unittest.skipIf(os.geteuid() == 0, "root can read a file without read permission")
    def test_a_table_without_read_permission_is_refused(self):
        with open(self.path("locked.tbl"), "wb") as f:
            f.write(GRAIN_TABLE)
        os.chmod(self.path("locked.tbl"), 0)
        result = self.ovoenc(*FAST, "-a", "film-grain-table=locked.tbl", "a.png", "out.avif")
        self.assertFailsCleanly(result)
        self.assertEqual(result.stderr.decode(),
                         "ERROR: Unable to read film grain table: locked.tbl (Permission denied)\n")
        self.assertFalse(os.path.exists(self.path("out.avif")))


class UpdatableSettings(OvoencTestCase):
    """Where -q and friends apply, seen through the per-frame progress lines."""

    def frame_qualities(self, result):
        return [int(q) for q in re.findall(r"\* Encoding frame \d+ .*?color quality \[(\d+)",
                                           result.stdout.decode())]

    def test_quality_placement(self):
        cases = [
            (["-q", "50", "a.png", "b.png"], [50, 50], False),
            (["a.png", "-q", "50", "b.png"], [50, 50], True),
            (["a.png", "-q:u", "50", "b.png"], [60, 50], False),
            (["a.png", "-q:update", "50", "b.png"], [60, 50], False),
            (["-q", "150", "a.png", "b.png"], [100, 100], False),
        ]
        for args, qualities, warned in cases:
            with self.subTest(args=args):
                result = self.ovoenc(*FAST, *args, "out.avif")
                self.assertSucceeds(result)
                self.assertEqual(self.frame_qualities(result), qualities)
                warning = ("WARNING: -q is applying to all inputs. Use -q:u to apply only to inputs "
                           "after it, or move it before first input to avoid ambiguity.\n")
                self.assertEqual(warning in result.stderr.decode(), warned)

    def test_trailing_updatable_options_warn_and_change_nothing(self):
        trailing = ("WARNING: Trailing options with update suffix has no effect. Place them before "
                    "the input you intend to apply to.\n")
        for args in (["a.png", "out.avif", "-q:u", "30"], ["a.png", "-q:u", "30", "out.avif"]):
            with self.subTest(args=args):
                result = self.ovoenc(*FAST, *args)
                self.assertSucceeds(result)
                self.assertIn(trailing, result.stderr.decode())
                self.assertIn("color quality [60 (Medium)]", result.stdout.decode())

    def test_deprecated_quantizers_give_the_equivalent_quality(self):
        result = self.ovoenc(*FAST, "--min", "10", "--max", "40", "a.png", "out.avif")
        self.assertSucceeds(result)
        self.assertIn("WARNING: --min and --max are deprecated, please use -q 0..100 instead. "
                      "--min 10 --max 40 is equivalent to -q 60\n", result.stderr.decode())
        self.assertIn("color quality [60 (Medium)], alpha quality [60 (Medium)]",
                      result.stdout.decode())

    def test_double_dash_ends_the_options(self):
        os.rename(self.path("a.png"), self.path("-a.png"))
        result = self.ovoenc(*FAST, "--", "-a.png", "-out.avif")
        self.assertSucceeds(result)
        self.assertIn("Successfully loaded: -a.png\n", result.stdout.decode())
        self.assertTrue(os.path.exists(self.path("-out.avif")))

    def test_name_before_stdin_is_the_output_and_keeps_its_settings(self):
        y4m = open(self.path("s.y4m"), "rb").read()
        result = self.ovoenc(*FAST, "-q", "40", "out.avif", "--stdin", "--input-format", "y4m",
                             stdin=y4m)
        self.assertSucceeds(result)
        out = result.stdout.decode()
        self.assertIn("Successfully loaded: (stdin)\n", out)
        self.assertIn("Wrote AVIF: out.avif\n", out)
        # With --input-format y4m the first frame gets its progress line too.
        self.assertEqual(self.frame_qualities(result), [40, 40])
        self.assertEqual(fx.frame_count(self.path("out.avif")), 2)

    def test_tiling_text(self):
        result = self.ovoenc(*FAST, "--tilerowslog2", "1", "--tilecolslog2", "2", "a.png", "out.avif")
        self.assertSucceeds(result)
        self.assertIn("tileRowsLog2 [1], tileColsLog2 [2], 2 worker thread(s)", result.stdout.decode())


if __name__ == "__main__":
    unittest.main()
