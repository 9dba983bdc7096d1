"""ovogain's commands on real gain maps: combine judged by heif-info and printmetadata, tone
mapping back to each rendering within a PSNR, base swapping there and back, gain-map extraction
judged by ImageMagick, grids, colour overrides on PNG input, and outputs that cannot be written."""

import os
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import unittest
import zlib

import lumra_test
import ovogain_fixtures as fx

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 96, 64
FAST = ["-s", "10", "-j", "2"]
GOOD = ["-q", "90", "--qgain-map", "90"]


def help_page(key):
    with open(os.path.join(HERE, "help_pages.txt")) as f:
        text = f.read()
    start = text.index("=== ovogain %s\n" % key) + len("=== ovogain %s\n" % key)
    end = text.find("=== ovogain ", start)
    return text[start:end if end >= 0 else len(text)]


def metadata(stdout):
    """printmetadata's lines as {label: value text}."""
    lines = stdout.decode().splitlines()
    return {line[3:].split(":")[0]: line[3:].split(":", 1)[1].strip() for line in lines}


def headroom(value_text):
    return float(value_text.split()[0])


class Shared:
    """The pair and one combined file, made once for all tests (read only)."""
    folder = None

    @classmethod
    def path(cls, name):
        return os.path.join(cls.folder, name)


def setUpModule():
    Shared.folder = tempfile.mkdtemp(prefix="lumra-ovogain-")
    fx.write_sdr_png(Shared.path("sdr.png"), W, H)
    fx.write_hdr_png(Shared.path("hdr.png"), W, H)
    result = lumra_test.run([lumra_test.program("ovogain"), "combine", Shared.path("sdr.png"),
                             Shared.path("hdr.png"), Shared.path("combined.avif"), *FAST, *GOOD])
    assert result.returncode == 0, result.stdout.decode() + result.stderr.decode()
    Shared.combine_stdout = result.stdout.decode()
    result = lumra_test.run([lumra_test.program("ovogain"), "tonemap", Shared.path("combined.avif"),
                             Shared.path("plain.avif"), *FAST])
    assert result.returncode == 0, result.stdout.decode() + result.stderr.decode()


def tearDownModule():
    shutil.rmtree(Shared.folder, ignore_errors=True)


class OvogainTestCase(lumra_test.ProgramTestCase):
    def ovogain(self, *args, preexec_fn=None):
        return subprocess.run([lumra_test.program("ovogain"), *map(str, args)], cwd=self.tmp,
                              capture_output=True, timeout=600, preexec_fn=preexec_fn)

    def printmetadata(self, path):
        result = self.ovogain("printmetadata", path)
        self.assertSucceeds(result)
        return metadata(result.stdout)


class Combine(OvogainTestCase):
    def test_writes_a_gain_map_that_libheif_sees(self):
        self.assertIn("Creating a gain map of size 96 x 64\n", Shared.combine_stdout)
        self.assertNotIn("Preparing to encode", Shared.combine_stdout)  # one cell is no grid
        self.assertRegex(Shared.combine_stdout,
                         r"Encoding AVIF with settings: codec '\w+' speed \['10'\], color quality "
                         r"\['90' \(High\)\], alpha quality \['100' \(Lossless\)\], gain map "
                         r"quality \[90 \(High\)\], automatic tiling, 2 worker thread\(s\), please "
                         r"wait...\n")
        self.assertTrue(Shared.combine_stdout.endswith(
            "Wrote AVIF: %s\n" % Shared.path("combined.avif")))
        boxes = fx.heif_boxes(Shared.path("combined.avif"))
        self.assertIn("item_type: tmap", boxes)
        self.assertRegex(boxes, r"compatible brands: .*tmap")
        self.assertEqual(fx.heif_nclx(Shared.path("combined.avif")), (1, 13, 6))

    def test_printmetadata_shows_an_sdr_base_and_an_hdr_alternate(self):
        result = self.ovogain("printmetadata", Shared.path("combined.avif"))
        self.assertSucceeds(result)
        lines = result.stdout.decode().split("\n")
        self.assertEqual(len(lines), 9)
        self.assertEqual(lines[8], "")
        labels = ["Base headroom: ", "Alternate headroom: ", "Gain Map Min: ", "Gain Map Max: ",
                  "Base Offset: ", "Alternate Offset: ", "Gain Map Gamma: ",
                  "Use Base Color Space: "]
        for line, label in zip(lines, labels):
            self.assertTrue(line.startswith(" * " + label.ljust(20)), line)
        fraction = r"-?[\d.e+-]+ \(as fraction: -?\d+/\d+\)"
        for line in lines[2:7]:
            # Three channels, each padded to 40 characters (longer texts are written whole).
            channels = re.match(r"^R (.*) G (.*) B (.*)$", line[23:])
            self.assertIsNotNone(channels, line)
            for text in channels.groups():
                self.assertRegex(text.rstrip(), "^%s$" % fraction)
                self.assertEqual(len(text), max(40, len(text.rstrip())), line)
        values = metadata(result.stdout)
        self.assertEqual(values["Base headroom"], "0 (as fraction: 0/1)")
        self.assertGreater(headroom(values["Alternate headroom"]), 1.0)
        self.assertLessEqual(headroom(values["Alternate headroom"]), 4.0)
        self.assertEqual(values["Use Base Color Space"], "False")
        self.assertEqual(result.stderr, b"")

    def test_max_headroom_caps_the_computed_headroom(self):
        result = self.ovogain("combine", Shared.path("sdr.png"), Shared.path("hdr.png"), "c.avif",
                              "--max-headroom", "1", *FAST)
        self.assertSucceeds(result)
        values = self.printmetadata("c.avif")
        self.assertEqual(values["Alternate headroom"], "1 (as fraction: 1/1)")
        self.assertEqual(values["Base headroom"], "0 (as fraction: 0/1)")

    def test_gain_map_size_follows_the_downscaling(self):
        fx.write_sdr_png(self.path("s.png"), 101, 51)
        fx.write_hdr_png(self.path("h.png"), 101, 51)
        for factor, size in (("2", "51 x 26"), ("0", "101 x 51"), ("-1", "101 x 51"),
                             ("200", "1 x 1")):
            result = self.ovogain("combine", "s.png", "h.png", "c.avif", "--downscaling", factor,
                                  *FAST)
            self.assertSucceeds(result, factor)
            self.assertIn("Creating a gain map of size %s\n" % size, result.stdout.decode())
        result = self.ovogain("extractgainmap", "c.avif", "gm.png")
        self.assertSucceeds(result)
        self.assertEqual(fx.identify(self.path("gm.png"))[1:3], (1, 1))

    def test_other_input_formats_and_light_levels(self):
        fx.write_sdr_y4m(self.path("sdr.y4m"), W, H)
        lumra_test.magick(Shared.path("sdr.png"), "-quality", "95", self.path("sdr.jpg"))
        # An AVIF base is read without its own gain map.
        for base in ("sdr.y4m", "sdr.jpg", Shared.path("combined.avif")):
            result = self.ovogain("combine", base, Shared.path("hdr.png"), "c.avif",
                                  "--clli-alternate", "1000,400", "--clli-base", "100,50", *FAST)
            self.assertSucceeds(result, base)
            self.assertIn("item_type: tmap", fx.heif_boxes(self.path("c.avif")))
            self.assertRegex(fx.heif_boxes(self.path("c.avif")),
                             r"max_content_light_level: 100\n[| ]*max_pic_average_light_level: 50")

    def test_cicp_base_wins_over_the_png_colour_chunks(self):
        fx.write_sdr_png(self.path("srgb.png"), W, H, srgb_chunk=True)
        result = self.ovogain("combine", "srgb.png", Shared.path("hdr.png"), "c.avif",
                              "--cicp-base", "12/8/1", *FAST)
        self.assertSucceeds(result)
        self.assertEqual(fx.heif_nclx(self.path("c.avif")), (12, 8, 1))
        # Without the option the chunk decides.
        result = self.ovogain("combine", "srgb.png", Shared.path("hdr.png"), "d.avif", *FAST)
        self.assertSucceeds(result)
        self.assertEqual(fx.heif_nclx(self.path("d.avif")), (1, 13, 6))

    def test_ignore_profile_drops_the_icc_of_png_input(self):
        pixels = fx.sdr_pixels(W, H)
        icc = lumra_test.icc_profile()
        fx.write_png(self.path("icc.png"), pixels, [(b"iCCP", b"test\0\0" + zlib.compress(icc))])
        # The library computes no gain map over an ICC profile...
        result = self.ovogain("combine", "icc.png", Shared.path("hdr.png"), "c.avif", *FAST)
        self.assertFailsCleanly(result)
        self.assertEqual(result.stdout.decode(),
                         "Creating a gain map of size 96 x 64\nFailed to compute gain map: Not "
                         "implemented (Computing gain maps for images with ICC profiles is not "
                         "supported)\n")
        self.assertFalse(os.path.exists(self.path("c.avif")))
        # ...so the profile is dropped on request.
        result = self.ovogain("combine", "icc.png", Shared.path("hdr.png"), "c.avif",
                              "--ignore-profile", *FAST)
        self.assertSucceeds(result)
        self.assertIn(" * ICC Profile    : Absent\n", result.stdout.decode())
        self.assertNotIn("colour_type: prof", fx.heif_boxes(self.path("c.avif")))

    def test_unreadable_input_gives_the_help(self):
        with open(self.path("cut.png"), "wb") as f:
            f.write(open(Shared.path("sdr.png"), "rb").read()[:200])
        result = self.ovogain("combine", Shared.path("sdr.png"), "cut.png", "c.avif", *FAST)
        self.assertFailsCleanly(result)
        self.assertEqual(result.stdout.decode(),
                         "Failed to decode image: cut.png\nFailed to read alternate image: Invalid "
                         "argument\n" + help_page("combine -h"))
        self.assertFalse(os.path.exists(self.path("c.avif")))

    def test_mismatched_sizes_are_refused_by_the_library(self):
        fx.write_hdr_png(self.path("small.png"), 48, 32)
        result = self.ovogain("combine", Shared.path("sdr.png"), "small.png", "c.avif", *FAST)
        self.assertFailsCleanly(result)
        # The library calls it an invalid argument, so the help follows.
        self.assertEqual(result.stdout.decode(),
                         "Creating a gain map of size 96 x 64\n"
                         "Failed to compute gain map: Invalid argument (Image dimensions don't "
                         "match, got 96x64 and 48x32)\n" + help_page("combine -h"))
        self.assertFalse(os.path.exists(self.path("c.avif")))


class Grids(OvogainTestCase):
    def test_a_grid_dump_shows_the_real_resolution(self):
        fx.write_sdr_png(self.path("s.png"), 256, 256)
        fx.write_hdr_png(self.path("h.png"), 256, 256)
        result = self.ovogain("combine", "s.png", "h.png", "grid.avif", "--grid", "2x2", *FAST)
        self.assertSucceeds(result)
        out = result.stdout.decode()
        self.assertIn("Preparing to encode a 2x2 grid (4 cells)...\n", out)
        self.assertIn(" * Resolution     : 256x256\n", out)
        boxes = fx.heif_boxes(self.path("grid.avif"))
        self.assertIn("item_type: grid", boxes)
        self.assertIn("item_type: tmap", boxes)
        self.assertIn("image width: 256", boxes)
        # The gain map extracted as a 2x2 AVIF grid; as PNG the grid does not matter.
        result = self.ovogain("extractgainmap", "grid.avif", "gm.avif", "--grid", "2x2", *FAST)
        self.assertSucceeds(result)
        self.assertIn("Preparing to encode a 2x2 grid (4 cells)...\n", result.stdout.decode())
        self.assertIn(" * Resolution     : 256x256\n", result.stdout.decode())
        self.assertIn("item_type: grid", fx.heif_boxes(self.path("gm.avif")))

    def test_absurd_grids_fail_cleanly_before_allocating(self):
        for grid in ("50000x50000", "2147483647x2147483647", "2x1000"):
            result = self.ovogain("combine", Shared.path("sdr.png"), Shared.path("hdr.png"),
                                  "grid.avif", "--grid", grid, *FAST)
            self.assertFailsCleanly(result)
            columns, rows = map(int, grid.split("x"))
            self.assertIn("Preparing to encode a %s grid (%d cells)...\n" % (grid, columns * rows),
                          result.stdout.decode())
            self.assertIn("ERROR: There are too many cells", result.stderr.decode())
            self.assertFalse(os.path.exists(self.path("grid.avif")))


class Tonemap(OvogainTestCase):
    def test_each_headroom_reproduces_its_rendering(self):
        values = self.printmetadata(Shared.path("combined.avif"))
        alternate = headroom(values["Alternate headroom"])
        for level, reference, depth in (("0", "sdr.png", 8), (str(alternate), "hdr.png", 16),
                                        ("6", "hdr.png", 16)):
            result = self.ovogain("tonemap", Shared.path("combined.avif"), "out.png",
                                  "--headroom", level)
            self.assertSucceeds(result, level)
            self.assertEqual(result.stdout.decode(), "Wrote PNG: out.png\n")
            self.assertEqual(fx.identify(self.path("out.png")), ("PNG", W, H, depth))
            psnr = lumra_test.psnr(Shared.path(reference), self.path("out.png"))
            self.assertGreater(psnr, 35.0, "headroom %s against %s" % (level, reference))

    def test_a_partial_headroom_lies_between_the_renderings(self):
        result = self.ovogain("tonemap", Shared.path("combined.avif"), "mid.avif", "--headroom",
                              "1", "-d", "10", "-y", "420", *FAST)
        self.assertSucceeds(result)
        out = result.stdout.decode()
        self.assertIn(" * Bit Depth      : 10\n * Format         : YUV420\n", out)
        # A blend takes the alternate's colour description, PQ for a headroom above 0.
        self.assertEqual(fx.heif_nclx(self.path("mid.avif")), (9, 16, 6))
        # AVIF output by this writer keeps the library's tiling and quality defaults.
        self.assertIn("tileRowsLog2 [0], tileColsLog2 [0]", out)

    def test_cicp_output_wins(self):
        result = self.ovogain("tonemap", Shared.path("combined.avif"), "out.avif",
                              "--cicp-output", "12/8/1", *FAST)
        self.assertSucceeds(result)
        self.assertEqual(fx.heif_nclx(self.path("out.avif")), (12, 8, 1))
        # Job counts below 1 mean one thread.
        result = self.ovogain("tonemap", Shared.path("combined.avif"), "one.avif", "-s", "10",
                              "-j", "0")
        self.assertSucceeds(result)
        self.assertIn(", 1 worker thread(s), please wait...\n", result.stdout.decode())

    def test_an_hdr_rendering_gets_a_computed_light_level(self):
        result = self.ovogain("tonemap", Shared.path("combined.avif"), "hdr.avif", "--headroom",
                              "4", *FAST)
        self.assertSucceeds(result)
        level = re.search(r"max_content_light_level: (\d+)", fx.heif_boxes(self.path("hdr.avif")))
        self.assertIsNotNone(level)
        self.assertGreater(int(level.group(1)), 203)  # brighter than SDR white
        result = self.ovogain("tonemap", Shared.path("combined.avif"), "set.avif", "--headroom",
                              "4", "--clli", "900,300", *FAST)
        self.assertSucceeds(result)
        self.assertRegex(fx.heif_boxes(self.path("set.avif")),
                         r"max_content_light_level: 900\n[| ]*max_pic_average_light_level: 300")

    def test_output_format_by_name_or_by_existing_content(self):
        cases = [("out.jpg", "JPEG"), ("out.y4m", "Y4M")]
        for name, kind in cases:
            result = self.ovogain("tonemap", Shared.path("combined.avif"), name)
            self.assertSucceeds(result, name)
            self.assertEqual(result.stdout.decode(), "Wrote %s: %s\n" % (kind, name))
        self.assertEqual(fx.identify(self.path("out.jpg"))[:3], ("JPEG", W, H))
        with open(self.path("out.y4m"), "rb") as f:
            self.assertTrue(f.read(10).startswith(b"YUV4MPEG2 "))
        # A .png name whose file holds JPEG data is written as JPEG.
        shutil.copy(self.path("out.jpg"), self.path("was-jpeg.png"))
        result = self.ovogain("tonemap", Shared.path("combined.avif"), "was-jpeg.png")
        self.assertSucceeds(result)
        self.assertEqual(result.stdout.decode(), "Wrote JPEG: was-jpeg.png\n")
        # A file of no known kind under an image name is not overwritten.
        with open(self.path("notes.png"), "w") as f:
            f.write("keep me\n")
        result = self.ovogain("tonemap", Shared.path("combined.avif"), "notes.png")
        self.assertFailsCleanly(result)
        self.assertEqual(result.stderr.decode(),
                         "Cannot determine output file extension: notes.png\n")
        self.assertEqual(result.stdout.decode(), help_page("tonemap -h"))
        with open(self.path("notes.png")) as f:
            self.assertEqual(f.read(), "keep me\n")


class WithoutGainMap(OvogainTestCase):
    def test_every_reading_command_refuses_an_image_without_gain_map(self):
        plain = Shared.path("plain.avif")
        for command, args in (("tonemap", ["out.png"]), ("swapbase", ["out.avif"]),
                              ("extractgainmap", ["out.png"]), ("printmetadata", [])):
            result = self.ovogain(command, plain, *args)
            self.assertFailsCleanly(result)
            self.assertEqual(result.stderr.decode(),
                             "Input image %s does not contain a gain map\n" % plain, command)
            self.assertEqual(result.stdout.decode(), help_page(command + " -h"), command)
            self.assertEqual(os.listdir(self.tmp), [], command)


class SwapBase(OvogainTestCase):
    def test_swapping_twice_gives_back_the_first_base(self):
        first = self.printmetadata(Shared.path("combined.avif"))
        result = self.ovogain("swapbase", Shared.path("combined.avif"), "swapped.avif", *FAST,
                              *GOOD)
        self.assertSucceeds(result)
        swapped = self.printmetadata("swapped.avif")
        self.assertEqual(swapped["Base headroom"], first["Alternate headroom"])
        self.assertEqual(swapped["Alternate headroom"], first["Base headroom"])
        self.assertEqual(swapped["Use Base Color Space"], "True")
        self.assertEqual(swapped["Gain Map Max"], first["Gain Map Max"])
        # The new base is the HDR rendering: PQ, at the alternate's depth.
        primaries, transfer, _ = fx.heif_nclx(self.path("swapped.avif"))
        self.assertEqual((primaries, transfer), (9, 16))
        self.assertIn(" * Bit Depth      : 12\n", result.stdout.decode())
        result = self.ovogain("tonemap", "swapped.avif", "hdr.png", "--headroom", "0")
        self.assertSucceeds(result)
        self.assertGreater(lumra_test.psnr(Shared.path("sdr.png"), self.path("hdr.png")), 33.0)

        # An HDR base (headroom about 2) over an SDR alternate: a headroom between them keeps the
        # base's colour description.
        result = self.ovogain("tonemap", "swapped.avif", "mid.avif", "--headroom", "1", *FAST)
        self.assertSucceeds(result)
        self.assertEqual(fx.heif_nclx(self.path("mid.avif"))[:2], (9, 16))
        # The new HDR base had no light level: the computed one is stored.
        self.assertRegex(fx.heif_boxes(self.path("swapped.avif")),
                         r"max_content_light_level: [1-9]")

        result = self.ovogain("swapbase", "swapped.avif", "back.avif", *FAST, *GOOD)
        self.assertSucceeds(result)
        back = self.printmetadata("back.avif")
        for label in ("Base headroom", "Alternate headroom", "Base Offset", "Alternate Offset",
                      "Use Base Color Space"):
            self.assertEqual(back[label], first[label], label)
        self.assertEqual(fx.heif_nclx(self.path("back.avif")), (1, 13, 6))
        result = self.ovogain("tonemap", "back.avif", "base.png")
        self.assertSucceeds(result)
        self.assertGreater(lumra_test.psnr(Shared.path("sdr.png"), self.path("base.png")), 33.0)

    def test_overrides_and_format(self):
        result = self.ovogain("swapbase", Shared.path("combined.avif"), "s.avif", "-y", "400",
                              "-d", "10", "--alt-clli", "1000,400", *FAST)
        self.assertSucceeds(result)
        self.assertIn(" * Bit Depth      : 10\n * Format         : YUV400\n",
                      result.stdout.decode())
        self.assertRegex(fx.heif_boxes(self.path("s.avif")),
                         r"max_content_light_level: 1000\n[| ]*max_pic_average_light_level: 400")


class ExtractGainMap(OvogainTestCase):
    def test_png_output_judged_by_imagemagick(self):
        for speed, level in (("10", 0), ("0", 9)):
            result = self.ovogain("extractgainmap", Shared.path("combined.avif"), "gm.png",
                                  "-s", speed)
            self.assertSucceeds(result)
            self.assertEqual(result.stdout.decode(), "Wrote PNG: gm.png\n")
            kind, width, height, depth = fx.identify(self.path("gm.png"))
            self.assertEqual((kind, width, height, depth), ("PNG", W, H, 8))
            # A gain map between an SDR and a brighter HDR rendering is not flat.
            spread = lumra_test.magick(self.path("gm.png"), "-format", "%[fx:maxima-minima]",
                                       "info:").decode()
            self.assertGreater(float(spread), 0.2)
            if level == 0:
                stored = os.path.getsize(self.path("gm.png"))
        # Compression level 9 (speed 0) is smaller than level 0 (speed 10).
        self.assertLess(os.path.getsize(self.path("gm.png")), stored)


class UnwritableOutput(OvogainTestCase):
    def test_a_failed_write_fails_the_run_and_leaves_no_file(self):
        def limit():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # the write fails instead of killing us
            resource.setrlimit(resource.RLIMIT_FSIZE, (200, 200))

        cases = [("combine", Shared.path("sdr.png"), Shared.path("hdr.png"), "out.avif"),
                 ("swapbase", Shared.path("combined.avif"), "out.avif"),
                 ("tonemap", Shared.path("combined.avif"), "out.avif"),
                 ("extractgainmap", Shared.path("combined.avif"), "out.avif")]
        for args in cases:
            result = self.ovogain(*args, *FAST, preexec_fn=limit)
            self.assertFailsCleanly(result)
            self.assertIn("Failed to write image out.avif: File too large\n",
                          result.stderr.decode(), args[0])
            self.assertNotIn("Wrote AVIF", result.stdout.decode())
            self.assertFalse(os.path.exists(self.path("out.avif")), args[0])

    def test_a_full_device(self):
        result = self.ovogain("combine", Shared.path("sdr.png"), Shared.path("hdr.png"),
                              "/dev/full", *FAST)
        self.assertFailsCleanly(result)
        self.assertIn("Failed to write image /dev/full: No space left on device\n",
                      result.stderr.decode())
        self.assertTrue(result.stdout.decode().endswith("Failed to encode image: IO Error ()\n"))


if __name__ == "__main__":
    unittest.main()
