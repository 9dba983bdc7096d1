"""End-to-end tests of ovodec.

The AVIF inputs come from an independent encoder (libheif's heif-enc with its aom plugin), and
where our own ovoenc is built also from it; decoded pixels are judged against heif-dec with
ImageMagick, metadata with exiftool and ImageMagick. Hostile inputs are derived from the good
files by cutting or patching them."""

import os
import resource
import shutil
import signal
import struct
import subprocess
import tempfile
import unittest
import zlib

import lumra_test as lt

FIXTURES = None  # folder of the shared inputs, made once in setUpModule


def fixture(name):
    return os.path.join(FIXTURES, name)


def check_run(args, cwd=None):
    result = lt.run(args, cwd=cwd)
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (args[0], result.stderr.decode(errors="replace")))
    return result.stdout


def heif_enc(output, *args):
    check_run(["heif-enc", "-A", *map(str, args), "-o", output])




def embedded_icc(path):
    """The ICC profile ImageMagick finds in an image file (b"" when there is none)."""
    result = lt.run(["magick", path, "icc:-"])
    return result.stdout if result.returncode == 0 else b""


def identify(path, fmt):
    return lt.magick("identify", "-format", fmt, path).decode()


def exif_make(path):
    return check_run(["exiftool", "-s3", "-Make", path]).decode().strip()


def mean_rgb(path):
    """Mean red, green, blue of an image, 0..255."""
    text = lt.magick(path, "-resize", "1x1!", "-depth", "8", "-format",
                     "%[fx:int(255*r+.5)] %[fx:int(255*g+.5)] %[fx:int(255*b+.5)]", "info:")
    return [int(v) for v in text.decode().split()]


def make_fixtures(folder):
    def path(name):
        return os.path.join(folder, name)

    lt.magick("-size", "64x48", "gradient:red-blue", "-depth", "8", path("still.png"))
    heif_enc(path("still.avif"), "-q", "90", path("still.png"))

    # Semi-transparent pure red: premultiplying by alpha halves the colour.
    lt.magick("-size", "32x32", "xc:rgba(255,0,0,0.5)", "-depth", "8", path("alpha.png"))
    heif_enc(path("alpha.avif"), "-q", "95", path("alpha.png"))

    lt.magick("-size", "40x30", "-depth", "16", "gradient:#102030-#f0e0d0", path("deep.png"))
    for bits in (10, 12):
        heif_enc(path("deep%d.avif" % bits), "-b", bits, "-q", "90", path("deep.png"))

    lt.magick("-seed", "3", "-size", "128x128", "plasma:fractal", "-depth", "8", path("grid.png"))
    heif_enc(path("grid.avif"), "--cut-tiles", "64", "-q", "90", path("grid.png"))

    colours = ["rgb(200,40,40)", "rgb(40,200,40)", "rgb(40,40,200)"]
    frames = []
    for i, colour in enumerate(colours):
        frames.append(path("frame-%d.png" % (i + 1)))
        lt.magick("-size", "32x32", "xc:" + colour, "-depth", "8", frames[-1])
    heif_enc(path("seq.avif"), "-S", "--timebase", "10", "--duration", "1", "-q", "90", *frames)

    rows = [b"".join(bytes([x * 8, y * 8, 100]) for x in range(32)) for y in range(32)]
    profile = lt.icc_profile("Lumra embedded profile")
    with open(path("embedded.icc"), "wb") as f:
        f.write(profile)
    with open(path("override.icc"), "wb") as f:
        f.write(lt.icc_profile("Lumra override profile"))
    with open(path("icc.png"), "wb") as f:
        f.write(lt.png_bytes(32, 32, rows, 2, chunks=[(b"iCCP", b"lumra\0\0" + zlib.compress(profile))]))
    heif_enc(path("icc.avif"), path("icc.png"))

    lt.magick("-size", "32x32", "gradient:", "-depth", "8", path("exif.jpg"))
    check_run(["exiftool", "-q", "-overwrite_original", "-Make=LumraTest", path("exif.jpg")])
    heif_enc(path("exif.avif"), path("exif.jpg"))


def setUpModule():
    global FIXTURES
    FIXTURES = tempfile.mkdtemp(prefix="lumra-ovodec-")
    make_fixtures(FIXTURES)


def tearDownModule():
    shutil.rmtree(FIXTURES, ignore_errors=True)


class OvodecTestCase(lt.ProgramTestCase):
    def ovodec(self, *args, cwd=None):
        return self.run_program("ovodec", *args, cwd=cwd)

    def decode(self, *args, cwd=None):
        result = self.ovodec(*args, cwd=cwd)
        self.assertSucceeds(result)
        self.assertNoSanitizerReport(result)
        return result.stdout.decode(), result.stderr.decode()

    def assertNoSanitizerReport(self, result):
        stderr = result.stderr.decode(errors="replace")
        self.assertNotIn("AddressSanitizer", stderr)
        self.assertNotIn("LeakSanitizer", stderr)
        self.assertNotIn("runtime error:", stderr)

    def assertFails(self, result, message=None):
        self.assertFailsCleanly(result, 1)
        if message is not None:
            self.assertIn(message, result.stderr.decode(errors="replace"))

    def reference(self, avif):
        """heif-dec's decode of `avif` as PNG."""
        out = self.path("reference-" + os.path.basename(avif) + ".png")
        check_run(["heif-dec", avif, out])
        return out


class CommandLineTest(OvodecTestCase):
    def test_no_arguments_prints_help_and_fails(self):
        result = self.ovodec()
        self.assertFails(result)
        self.assertTrue(result.stdout.startswith(b"Syntax: ovodec [options] input.avif output."))

    def test_help_and_version_succeed(self):
        for flag in ("-h", "--help"):
            result = self.ovodec(flag, "ignored.avif")
            self.assertSucceeds(result)
            self.assertIn(b"Syntax: ovodec", result.stdout)
            self.assertIn(b"\nVersion: ", result.stdout)
        result = self.ovodec("-V")
        self.assertSucceeds(result)
        self.assertTrue(result.stdout.startswith(b"Version: "))

    def test_help_columns(self):
        lines = self.ovodec("-h").stdout.decode().splitlines()
        for line in [
            "        ovodec --info    input.avif",
            "    -h,--help         : Show syntax help",
            "    -q,--quality Q    : Output quality in 0..100. (JPEG only, default: 90)",
            "                        (JPEG only; not applicable to y4m)",
            "    --size-limit C    : Maximum image size (in total pixels) that should be "
            "tolerated. (Default: 268435456)",
            "  --dimension-limit C : Maximum image dimension (width or height) that should be "
            "tolerated.",
            "                        Set to 0 to ignore. (Default: 32768)",
        ]:
            self.assertIn(line, lines)

    def test_rejected_command_lines(self):
        still = fixture("still.avif")
        cases = [
            (["-d", "10", still, "o.png"], "ERROR: invalid depth: 10\n"),
            (["-d", "8x", still, "o.png"], "ERROR: invalid depth: 8x\n"),
            (["-u", "cubic", still, "o.png"], "ERROR: invalid upsampling: cubic\n"),
            (["--size-limit", "0", still, "o.png"], "ERROR: invalid image size limit: 0\n"),
            (["--size-limit", "268435457", still, "o.png"],
             "ERROR: invalid image size limit: 268435457\n"),
            (["-c", "bogus", still, "o.png"], "ERROR: Unrecognized codec: bogus\n"),
            (["-c", "rav1e", still, "o.png"], "ERROR: Codec cannot decode: rav1e\n"),
            (["-q"], "-q requires an argument."),
            (["--index", "-1", still, "o.png"], "--index requires an argument."),
            # Beyond int: saturates instead of wrapping to -1, which would mean all frames.
            (["--index", "4294967295", still, "o.png"],
             "ERROR: Frame at index 2147483647 requested but the file does not contain enough "
             "frames (signalled frame count: 1)\n"),
            (["--bogus", still], "ERROR: unrecognized option --bogus\n\n"),
            (["-", still], "ERROR: unrecognized option -\n\n"),
            ([still, "o.png", "third"], "Too many positional arguments: third\n\n"),
            (["-i", still, "o.png"],
             "ERROR: info requested (-i or --info) but output filename also provided (o.png)\n"),
            ([still], "Missing output filename\n"),
            ([still, "o.bin"], "Cannot determine output file extension: o.bin\n"),
            (["nothere.avif", "o.png"], "Cannot open file for read: nothere.avif\n"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.ovodec(*args, cwd=self.tmp)
                self.assertFails(result)
                self.assertTrue(result.stderr.decode().startswith(message), result.stderr)
        self.assertEqual(os.listdir(self.tmp), [])

    def test_double_dash_ends_options(self):
        shutil.copy(fixture("still.avif"), self.path("-in.avif"))
        self.decode("--", "-in.avif", "-out.png", cwd=self.tmp)
        self.assertEqual(identify(self.path("-out.png"), "%m %wx%h"), "PNG 64x48")


class StillImageTest(OvodecTestCase):
    def test_png_matches_independent_decode(self):
        out = self.path("out.png")
        stdout, _ = self.decode(fixture("still.avif"), out)
        lines = stdout.splitlines()
        self.assertRegex(lines[0], r"^Decoding with codec '\w+' \(\d+ worker threads?\), please wait\.\.\.$")
        self.assertEqual(lines[1], "Image decoded: " + fixture("still.avif"))
        self.assertIn(" * 1 timescales per second, 1.00 seconds (1 timescales), 1 frame", lines)
        self.assertIn(" * Frame:", lines)
        self.assertIn("   * Decoded frame [0] [pts 0.00 (0 timescales)] "
                      "[duration 1.00 (1 timescales)] [64x48]", lines)
        self.assertEqual(identify(out, "%m %wx%h %z"), "PNG 64x48 8")
        self.assertGreater(lt.psnr(out, self.reference(fixture("still.avif"))), 40)

    def test_one_worker_thread_is_singular(self):
        stdout, _ = self.decode("-j", "1", fixture("still.avif"), self.path("o.png"))
        self.assertIn("(1 worker thread), please wait...", stdout)
        stdout, _ = self.decode("-j", "0", fixture("still.avif"), self.path("o.png"))
        self.assertIn("(1 worker thread), please wait...", stdout)

    def test_alpha_survives_to_png(self):
        out = self.path("out.png")
        self.decode(fixture("alpha.avif"), out)
        self.assertTrue(identify(out, "%[channels]").startswith("srgba"))
        self.assertGreater(lt.psnr(out, self.reference(fixture("alpha.avif"))), 40)

    def test_raw_color_keeps_colour_under_alpha_in_jpeg(self):
        plain = self.path("plain.jpg")
        raw = self.path("raw.jpg")
        self.decode(fixture("alpha.avif"), plain)
        self.decode("-r", fixture("alpha.avif"), raw)
        self.assertLess(mean_rgb(plain)[0], 170)  # multiplied by alpha 0.5
        self.assertGreater(mean_rgb(raw)[0], 235)  # the stored colour

    def test_deep_images_and_depth_choice(self):
        for bits in (10, 12):
            avif = fixture("deep%d.avif" % bits)
            reference = self.reference(avif)
            for args, depth in (([], "16"), (["-d", "16"], "16"), (["-d", "8"], "8")):
                with self.subTest(bits=bits, args=args):
                    out = self.path("deep%d-%s.png" % (bits, depth))
                    self.decode(*args, avif, out)
                    self.assertEqual(identify(out, "%z"), depth)
                    self.assertGreater(lt.psnr(out, reference), 40)

    def test_grid_decodes_to_the_whole_image(self):
        out = self.path("grid.png")
        # heif-dec upsamples chroma by the nearest sample; with the same choice the two decodes
        # agree closely, and a misplaced cell could not hide.
        stdout, _ = self.decode("-u", "nearest", fixture("grid.avif"), out)
        self.assertIn("[128x128]", stdout)
        self.assertEqual(identify(out, "%wx%h"), "128x128")
        self.assertGreater(lt.psnr(out, self.reference(fixture("grid.avif"))), 50)

    def test_jpeg_output_and_quality_clamp(self):
        reference = self.reference(fixture("still.avif"))
        outputs = {}
        for quality in ("100", "150", "50"):
            out = self.path("q%s.jpg" % quality)
            stdout, _ = self.decode("-q", quality, fixture("still.avif"), out)
            self.assertIn("Wrote JPEG: " + out, stdout)
            self.assertEqual(identify(out, "%m %wx%h"), "JPEG 64x48")
            with open(out, "rb") as f:
                outputs[quality] = f.read()
        self.assertEqual(outputs["150"], outputs["100"])  # 150 is taken as 100
        self.assertLess(len(outputs["50"]), len(outputs["100"]))
        self.assertGreater(lt.psnr(self.path("q100.jpg"), reference), 35)

    def test_png_compression_level_changes_only_the_size(self):
        sizes = {}
        for level in ("0", "9"):
            out = self.path("c%s.png" % level)
            self.decode("--png-compress", level, fixture("grid.avif"), out)
            sizes[level] = os.path.getsize(out)
        self.assertGreater(sizes["0"], sizes["9"])
        self.assertEqual(lt.decode_rgba16(self.path("c0.png")), lt.decode_rgba16(self.path("c9.png")))

    def test_y4m_output(self):
        out = self.path("out.y4m")
        stdout, stderr = self.decode(fixture("still.avif"), out)
        self.assertIn("Wrote Y4M: " + out, stdout)
        self.assertNotIn("metadata dropped", stderr)
        with open(out, "rb") as f:
            self.assertTrue(f.read(64).startswith(b"YUV4MPEG2 W64 H48 "))

    def test_y4m_output_drops_metadata_with_a_warning(self):
        out = self.path("out.y4m")
        _, stderr = self.decode(fixture("exif.avif"), out)
        self.assertIn("Warning: metadata dropped when saving to y4m.\n", stderr)
        self.assertTrue(os.path.getsize(out) > 0)

    def test_exif_reaches_png_and_jpeg(self):
        for name in ("exif.png", "exif.jpg"):
            out = self.path(name)
            self.decode(fixture("exif.avif"), out)
            self.assertEqual(exif_make(out), "LumraTest")

    def test_existing_output_is_judged_by_its_content(self):
        out = self.path("out.jpg")
        shutil.copy(fixture("still.png"), out)
        stdout, _ = self.decode(fixture("still.avif"), out)
        self.assertIn("Wrote PNG: " + out, stdout)
        self.assertEqual(identify(out, "%m"), "PNG")

    def test_avif_output_fails_after_decoding(self):
        out = self.path("out.avif")
        result = self.ovodec(fixture("still.avif"), out)
        self.assertFails(result, "Unsupported output file extension: %s\n" % out)
        self.assertIn(b"Decoded frame [0]", result.stdout)
        self.assertFalse(os.path.exists(out))


class ColourProfileTest(OvodecTestCase):
    def setUp(self):
        super().setUp()
        with open(fixture("embedded.icc"), "rb") as f:
            self.embedded = f.read()
        with open(fixture("override.icc"), "rb") as f:
            self.override = f.read()

    def test_embedded_profile_is_kept(self):
        out = self.path("out.png")
        self.decode(fixture("icc.avif"), out)
        self.assertEqual(embedded_icc(out), self.embedded)

    def test_ignore_icc_drops_it(self):
        out = self.path("out.png")
        stdout, _ = self.decode("--ignore-icc", fixture("icc.avif"), out)
        self.assertIn("[--ignore-icc] Discarding ICC profile.\n", stdout)
        self.assertEqual(embedded_icc(out), b"")
        stdout, _ = self.decode("--ignore-icc", fixture("still.avif"), out)
        self.assertNotIn("Discarding", stdout)  # nothing to drop

    def test_icc_file_replaces_it(self):
        out = self.path("out.png")
        stdout, _ = self.decode("--icc", fixture("override.icc"), fixture("icc.avif"), out)
        self.assertIn("[--ignore-icc] Discarding ICC profile.\n", stdout)
        self.assertIn("[--icc] Setting ICC profile: %s\n" % fixture("override.icc"), stdout)
        self.assertEqual(embedded_icc(out), self.override)

    def test_unreadable_icc_file_fails(self):
        missing = self.path("missing.icc")
        result = self.ovodec("--icc", missing, fixture("still.avif"), self.path("o.png"))
        self.assertFails(result, "ERROR: Unable to read ICC: %s\n" % missing)
        self.assertFalse(os.path.exists(self.path("o.png")))

    def test_icc_file_beyond_32_bits_is_refused_not_wrapped(self):
        # 4 GiB + 1 byte (sparse): a 32-bit size would read it as a 1-byte profile.
        huge = self.path("huge.icc")
        with open(huge, "wb") as f:
            f.truncate((1 << 32) + 1)
        result = self.ovodec("--icc", huge, fixture("still.avif"), self.path("o.png"))
        self.assertFails(result, "ERROR: Unable to read ICC: %s\n" % huge)


class SequenceTest(OvodecTestCase):
    COLOURS = [(200, 40, 40), (40, 200, 40), (40, 40, 200)]

    def assertColour(self, path, expected):
        for got, want in zip(mean_rgb(path), expected):
            self.assertLess(abs(got - want), 12, (path, mean_rgb(path), expected))

    def test_all_frames_into_numbered_files(self):
        out = self.path("out.png")
        stdout, stderr = self.decode("--index", "all", fixture("seq.avif"), out)
        names = ["out-%010d.png" % i for i in range(3)]
        self.assertEqual(sorted(os.listdir(self.tmp)), names)
        for name, colour in zip(names, self.COLOURS):
            self.assertColour(self.path(name), colour)
        self.assertIn(" * Image Sequence Frames: (3 expected frames)", stdout)
        self.assertNotIn("INFO:", stderr)

    def test_output_name_without_dot(self):
        # Only an existing file tells the format of a name without an extension.
        out = self.path("frames")
        shutil.copy(fixture("still.png"), out)
        self.decode("--index", "all", fixture("seq.avif"), out)
        for i in range(3):
            self.assertEqual(identify(self.path("frames-%010d." % i), "%m"), "PNG")

    def test_dot_in_a_folder_name_is_no_extension(self):
        folder = self.path("frames.d")
        os.mkdir(folder)
        out = os.path.join(folder, "out")
        shutil.copy(fixture("still.png"), out)
        self.decode("--index", "all", fixture("seq.avif"), out)
        self.assertIn("out-0000000000.", os.listdir(folder))

    def test_frame_names_that_do_not_fit_fail(self):
        folder = self.tmp
        while len(folder) < 1100:
            folder = os.path.join(folder, "d" * 200)
        os.makedirs(folder)
        result = self.ovodec("--index", "all", fixture("seq.avif"), os.path.join(folder, "o.png"))
        self.assertFails(result, "ERROR: Unable to generate output filename\n")
        self.assertEqual(os.listdir(folder), [])

    def test_first_frame_by_default_with_a_hint(self):
        out = self.path("first.png")
        _, stderr = self.decode(fixture("seq.avif"), out)
        self.assertIn("INFO: Decoded the first frame of an image sequence with 3 frames. To output "
                      "all frames, use --index all. To silence this message, use --index 0.\n", stderr)
        self.assertColour(out, self.COLOURS[0])
        _, stderr = self.decode("--index", "0", fixture("seq.avif"), out)
        self.assertNotIn("INFO:", stderr)

    def test_chosen_frame(self):
        out = self.path("second.png")
        stdout, _ = self.decode("--index", "1", fixture("seq.avif"), out)
        self.assertIn("   * Decoded frame [1] [pts 0.10 (1 timescales)] [duration 0.10 (1 timescales)] "
                      "[32x32]", stdout)
        self.assertColour(out, self.COLOURS[1])

    def test_index_beyond_the_frames_fails(self):
        result = self.ovodec("--index", "5", fixture("seq.avif"), self.path("o.png"))
        self.assertFails(result, "ERROR: Frame at index 5 requested but the file does not contain "
                                 "enough frames (signalled frame count: 3)\n")
        self.assertEqual(os.listdir(self.tmp), [])

    def test_info_mode(self):
        stdout, _ = self.decode("-i", fixture("seq.avif"), cwd=self.tmp)
        self.assertIn(" * 10 timescales per second, 0.30 seconds (3 timescales), 3 frames", stdout)
        decoded = [l for l in stdout.splitlines() if l.startswith("   * Decoded frame")]
        self.assertEqual(len(decoded), 3)
        stdout, _ = self.decode("--info", "--index", "1", fixture("seq.avif"), cwd=self.tmp)
        decoded = [l for l in stdout.splitlines() if l.startswith("   * Decoded frame")]
        self.assertEqual(len(decoded), 1)
        self.assertTrue(decoded[0].startswith("   * Decoded frame [1] "))
        self.assertEqual(os.listdir(self.tmp), [])


class LimitsAndHostileInputTest(OvodecTestCase):
    def patched(self, name, find, replace_at):
        """A copy of a fixture with the bytes after the first `find` replaced."""
        with open(fixture(name), "rb") as f:
            data = bytearray(f.read())
        at = data.find(find)
        self.assertGreater(at, 0)
        for offset, value in replace_at:
            data[at + offset:at + offset + len(value)] = value
        out = self.path("patched-" + name)
        with open(out, "wb") as f:
            f.write(data)
        return out

    def test_limits(self):
        still = fixture("still.avif")
        out = self.path("o.png")
        self.assertFails(self.ovodec("--size-limit", "3071", still, out))
        self.decode("--size-limit", "3072", still, out)
        self.assertFails(self.ovodec("--dimension-limit", "63", still, out))
        self.decode("--dimension-limit", "64", still, out)
        self.decode("--dimension-limit", "0", still, out)

    def test_oversized_dimensions(self):
        # ispe: 4 bytes version/flags, then width and height.
        huge = self.patched("still.avif", b"ispe", [(8, struct.pack(">II", 60000, 60000))])
        for args in ([], ["--dimension-limit", "0"]):
            with self.subTest(args=args):
                result = self.ovodec(*args, huge, self.path("o.png"))
                self.assertFails(result, "ERROR: Failed to ")
        self.assertFalse(os.path.exists(self.path("o.png")))

    def test_broken_files(self):
        with open(fixture("still.avif"), "rb") as f:
            good = f.read()
        cases = {
            "empty": b"",
            "not-avif": b"hello, this is not an image\n" * 10,
            "header-only": good[:40],
            "truncated": good[:len(good) // 2],
            "huge-box": good[:good.find(b"meta") - 4] + struct.pack(">I", 0xFFFFFFF0) +
                        good[good.find(b"meta"):],
            "garbled-payload": good[:-64] + bytes(64),
        }
        for name, data in cases.items():
            with self.subTest(name):
                path = self.path(name + ".avif")
                with open(path, "wb") as f:
                    f.write(data)
                out = self.path(name + ".png")
                result = self.ovodec(path, out)
                if name == "garbled-payload" and result.returncode == 0:
                    continue  # AV1 may decode damaged data to wrong pixels; no crash is the point
                self.assertFails(result, "ERROR: ")
        self.assertFails(self.ovodec(self.tmp, self.path("dir.png")))

    def test_no_strict_accepts_what_strict_refuses(self):
        # Without its pixi property the file breaks a strict rule only.
        patched = self.patched("still.avif", b"pixi", [(0, b"xixi")])
        self.assertFails(self.ovodec(patched, self.path("o.png")), "ERROR: ")
        self.decode("--no-strict", patched, self.path("o.png"))


def limited_file_size(limit):
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a write past the limit fails instead
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


class OutputFailureTest(OvodecTestCase):
    def test_a_write_that_fails_is_a_failure(self):
        for name in ("full.png", "full.jpg", "full.y4m"):
            with self.subTest(name):
                out = self.path(name)
                result = subprocess.run([lt.program("ovodec"), fixture("grid.avif"), out],
                                        capture_output=True, preexec_fn=limited_file_size(1024))
                self.assertFails(result)
                self.assertNotIn(b"Wrote ", result.stdout)
                self.assertFalse(os.path.exists(out))  # no cut-short file left looking finished

    def test_output_in_a_missing_folder_fails(self):
        result = self.ovodec(fixture("still.avif"), self.path("no/such/folder/o.png"))
        self.assertFails(result)


@unittest.skipUnless(os.path.exists(lt.program("ovoenc")), "ovoenc is not built")
class OwnEncoderTest(OvodecTestCase):
    def ovoenc(self, *args):
        result = self.run_program("ovoenc", *args)
        self.assertSucceeds(result, "ovoenc")
        return result

    def test_still_from_ovoenc(self):
        avif = self.path("own.avif")
        self.ovoenc("-q", "90", fixture("still.png"), avif)
        out = self.path("own.png")
        self.decode(avif, out)
        self.assertGreater(lt.psnr(out, self.reference(avif)), 40)
        self.assertGreater(lt.psnr(out, fixture("still.png")), 30)

    def test_progressive_from_ovoenc(self):
        avif = self.path("progressive.avif")
        self.ovoenc("--progressive", "-q", "90", fixture("grid.png"), avif)
        stdout, _ = self.decode("-i", "--progressive", avif)
        self.assertIn(" * Progressive Image Frames: (2 expected frames)", stdout)
        self.assertEqual(stdout.count("   * Decoded frame ["), 2)
        layers = []
        for index in ("0", "1"):
            out = self.path("layer%s.png" % index)
            self.decode("--progressive", "--index", index, avif, out)
            layers.append(lt.psnr(out, fixture("grid.png")))
        self.assertGreater(layers[1], layers[0])  # the second layer is the better one
        stdout, _ = self.decode("-i", avif)
        self.assertIn(" * Frame:", stdout)  # without --progressive: just the best image


if __name__ == "__main__":
    unittest.main()
