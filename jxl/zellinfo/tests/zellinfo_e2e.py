"""End-to-end tests of zellinfo on files written by the project's JPEG XL fixture generator.

The report texts are fixed, so most cases compare the whole standard output."""

import os
import struct
import unittest

import jxl_fixture
import lumra_test as lt

READS_GAIN_MAP_BUNDLES = os.environ.get("ZELLINFO_READS_GAIN_MAP_BUNDLES") == "1"

SRGB_LINES = ("Color space: RGB\nWhite point: D65\nPrimaries: sRGB\nTransfer function: sRGB\n"
              "Rendering intent: Relative\n")
GRAY_SRGB_LINES = ("Color space: Grayscale\nWhite point: D65\nTransfer function: sRGB\n"
                   "Rendering intent: Relative\n")
CONTAINER_LINE = "JPEG XL file format container (ISO/IEC 18181-2)\n"




class ZellinfoTestCase(lt.ProgramTestCase):
    def jxl(self, name, **options):
        return jxl_fixture.make_jxl(self.path(name), **options).path

    def zellinfo(self, *args):
        result = self.run_program("zellinfo", *args)
        stderr = result.stderr.decode(errors="replace")
        self.assertNotIn("AddressSanitizer", stderr)
        self.assertNotIn("LeakSanitizer", stderr)
        self.assertNotIn("runtime error:", stderr)
        return result

    def report(self, *args):
        """Standard output of a run that must succeed with status 0."""
        result = self.zellinfo(*args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode()


class StillImageTest(ZellinfoTestCase):
    def test_lossy_rgba(self):
        path = self.jxl("still.jxl", size=(640, 480), alpha=True, distance=1, effort=1)
        self.assertEqual(self.report(path),
                         "JPEG XL image, 640x480, lossy, 8-bit RGB+Alpha\n" + SRGB_LINES)
        self.assertEqual(self.report("-v", path),
                         "JPEG XL image, 640x480, lossy, 8-bit RGB+Alpha\n"
                         "Number of color channels: 3\n"
                         "Number of extra channels: 1\n"
                         "Extra channel 0:\n"
                         "  type: Alpha\n"
                         "  bits per sample: 8\n"
                         "  alpha premultiplied: 0 (Non-premultiplied)\n"
                         "Have preview: 0\n"
                         "Have animation: 0\n"
                         "Intrinsic dimensions: 640x480\n"
                         "Orientation: 1 (Normal)\n" + SRGB_LINES)

    def test_premultiplied_alpha(self):
        report = self.report("-v", self.jxl("pm.jxl", alpha=True, premultiplied=True))
        self.assertIn("Extra channel 0:\n  type: Alpha\n  bits per sample: 8\n"
                      "  alpha premultiplied: 1 (Premultiplied)\n", report)

    def test_summary_lines(self):
        cases = [
            ({}, "JPEG XL image, 8x8, (possibly) lossless, 8-bit RGB\n"),
            ({"channels": 1, "bits": 12}, "JPEG XL image, 8x8, (possibly) lossless, 12-bit Grayscale\n"),
            ({"float": True, "bits": 16, "channels": 1},
             "JPEG XL image, 8x8, (possibly) lossless, 16-bit float (5 exponent bits) Grayscale\n"),
            ({"extra": ["black", "spot", "depth:10"]},
             "JPEG XL image, 8x8, (possibly) lossless, 8-bit CMY+Black+Spotcolor+Depth\n"),
            ({"alpha": True, "extra": ["selection", "thermal", "cfa"]},
             "JPEG XL image, 8x8, (possibly) lossless, 8-bit RGB+Alpha+Selection+Thermal+CFA\n"),
        ]
        for n, (options, first_line) in enumerate(cases):
            with self.subTest(options=options):
                path = self.jxl("s%d.jxl" % n, **options)
                # Files that need a higher codestream level start with the container line.
                lines = [l for l in self.report(path).splitlines(True) if l.startswith("JPEG XL i")]
                self.assertEqual(lines, [first_line])

    def test_extra_channel_listing(self):
        path = self.jxl("ec.jxl", extra=["spot:8:ink", "depth:10", "cfa"])
        report = self.report("-v", path)
        self.assertIn("Number of extra channels: 3\n"
                      "Extra channel 0:\n"
                      "  type: Spotcolor\n"
                      "  bits per sample: 8\n"
                      "  name: ink\n"
                      "  spot color: (0.000000, 0.000000, 0.000000) with opacity 0.000000\n"
                      "Extra channel 1:\n"
                      "  type: Depth\n"
                      "  bits per sample: 10\n"
                      "Extra channel 2:\n"
                      "  type: CFA\n"
                      "  bits per sample: 8\n"
                      "  cfa_channel: 0\n", report)

    def test_header_fields_shown_only_when_they_say_something(self):
        path = self.jxl("o.jxl", orientation=6, intensity_target=1000)
        self.assertEqual(self.report(path),
                         "JPEG XL image, 8x8, (possibly) lossless, 8-bit RGB\n"
                         "Intensity target: 1000.000000 nits\n"
                         "Min nits: 0.000000\n"
                         "Relative to max display: 0\n"
                         "Linear below: 0.000000\n"
                         "Orientation: 6 (90 degrees clockwise)\n" + SRGB_LINES)

    def test_encoded_colour(self):
        cases = [
            ("DisplayP3", {}, "Color space: RGB\nWhite point: D65\nPrimaries: P3\n"
                              "Transfer function: sRGB\nRendering intent: Relative\n"),
            ("Rec2100PQ", {"bits": 10}, "Color space: RGB\nWhite point: D65\nPrimaries: Rec.2100\n"
                                        "Transfer function: PQ\nRendering intent: Relative\n"),
            ("RGB_D65_SRG_Per_Lin", {}, "Color space: RGB\nWhite point: D65\nPrimaries: sRGB\n"
                                        "Transfer function: Linear\nRendering intent: Perceptual\n"),
            ("Gra_D65_Rel_g0.45", {"channels": 1},
             "Color space: Grayscale\nWhite point: D65\nTransfer function: gamma(0.450000)\n"
             "Rendering intent: Relative\n"),
        ]
        for n, (color, options, lines) in enumerate(cases):
            with self.subTest(color=color):
                report = self.report(self.jxl("c%d.jxl" % n, color=color, **options))
                self.assertTrue(report.endswith(lines), report)

    def test_icc_profile(self):
        profile = lt.icc_profile(cmm=b"lmra", intent=1)
        with open(self.path("p.icc"), "wb") as f:
            f.write(profile)
        path = self.jxl("icc.jxl", icc=self.path("p.icc"))
        self.assertEqual(self.report(path),
                         "JPEG XL image, 8x8, (possibly) lossless, 8-bit RGB\n"
                         '%d-byte ICC profile, CMM type: "lmra", Color space: "RGB ", '
                         "Rendering intent: 1\n" % len(profile))


class FramesTest(ZellinfoTestCase):
    def animation(self, name, loops, names=("", "", "")):
        frames = [{"duration": 10, **({"name": n} if n else {})} for n in names]
        return self.jxl(name, animation="100:%d" % loops, frames=frames)

    def test_looping_animation(self):
        path = self.animation("loop.jxl", 0, names=("first", "", "third"))
        self.assertEqual(self.report(path),
                         "JPEG XL animation, 8x8, (possibly) lossless, 8-bit RGB\n" + SRGB_LINES +
                         'Frame: Full image size, duration: 100.0 ms, name: "first"\n'
                         "Frame: Full image size, duration: 100.0 ms\n"
                         'Frame: Full image size, duration: 100.0 ms, name: "third"\n'
                         "Animation length: 0.300 seconds (looping)\n")

    def test_loop_count_multiplies_the_length(self):
        for loops, line in ((1, "Animation length: 0.300 seconds\n"),
                            (3, "Animation length: 0.900 seconds\n")):
            with self.subTest(loops=loops):
                report = self.report(self.animation("l%d.jxl" % loops, loops))
                self.assertTrue(report.endswith("duration: 100.0 ms\n" + line), report)

    def test_verbose_animation_header(self):
        report = self.report("-v", self.jxl("a.jxl", animation="30/1001:2",
                                            frames=[{"duration": 2}, {"duration": 1}]))
        self.assertIn("Have animation: 1\n"
                      "Ticks per second (numerator / denominator): 30 / 1001\n"
                      "Num loops: 2\n"
                      "Have timecodes: 0\n", report)
        self.assertIn("Frame: Full image size, duration: 66733.3 ms\n", report)

    def test_layers_without_durations(self):
        path = self.jxl("layers.jxl", size=(8, 8),
                        frames=[{"x0": 1, "y0": 2, "w": 4, "h": 3}, {"name": "top"}])
        self.assertEqual(self.report(path),
                         "JPEG XL image, 8x8, (possibly) lossless, 8-bit RGB\n" + SRGB_LINES +
                         "Layer: 4x3 at position (1,2)\n"
                         'Layer: Full image size, name: "top"\n')

    def test_single_named_frame_is_shown(self):
        report = self.report(self.jxl("named.jxl", frames=[{"name": "only"}]))
        self.assertTrue(report.endswith('Layer: Full image size, name: "only"\n'), report)


class BoxesTest(ZellinfoTestCase):
    EXIF = b"II*\0" + struct.pack("<I", 8) + bytes(6)
    XMP = b"<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"
    JUMBF = b"\0\0\0\x10jumd" + bytes(8)

    def test_bare_codestream_has_no_box_lines(self):
        report = self.report("-v", self.jxl("bare.jxl"))
        self.assertNotIn("Box:", report)
        self.assertNotIn("container", report)

    def test_metadata_boxes(self):
        path = self.jxl("meta.jxl", boxes=[("Exif", self.EXIF), ("xml ", self.XMP),
                                           ("jumb", self.JUMBF)],
                        boxes_after=[("abcd", b"12345")])
        self.assertEqual(self.report(path),
                         CONTAINER_LINE +
                         "JPEG XL image, 8x8, (possibly) lossless, 8-bit RGB\n" + SRGB_LINES +
                         "Uncompressed Exif metadata: %d bytes\n" % (8 + 4 + len(self.EXIF)) +
                         "Uncompressed xml  metadata: %d bytes\n" % (8 + len(self.XMP)) +
                         "Uncompressed jumb metadata: %d bytes\n" % (8 + len(self.JUMBF)) +
                         'Unknown box:\n  type: "abcd"\n  size: 13\n')

    def test_verbose_box_lines(self):
        report = self.report("-v", self.jxl("v.jxl", boxes=[("xml ", self.XMP)]))
        self.assertIn('Box:\n  type: "JXL "\n  size: 12\n  contents size: 4\n' + CONTAINER_LINE +
                      'Box:\n  type: "ftyp"\n  size: 20\n  contents size: 12\n', report)
        self.assertIn('Box:\n  type: "xml "\n  size: %d\n  contents size: %d\n'
                      "Uncompressed xml  metadata: %d bytes\n"
                      % (8 + len(self.XMP), len(self.XMP), 8 + len(self.XMP)), report)

    def test_compressed_boxes(self):
        path = self.jxl("brob.jxl", boxes=[("xml ", self.XMP * 20)], compress_boxes=True)
        with open(path, "rb") as f:
            data = f.read()
        at = data.find(b"brob")
        size = struct.unpack(">I", data[at - 4:at])[0]
        report = self.report(path)
        self.assertIn("Brotli-compressed xml  metadata: %d compressed bytes\n" % size, report)

    def test_jpeg_reconstruction_data(self):
        lt.magick("-size", "16x16", "gradient:", self.path("in.jpg"))
        report = self.report(self.jxl("t.jxl", jpeg=self.path("in.jpg")))
        self.assertTrue(report.startswith(CONTAINER_LINE), report)
        self.assertIn("JPEG bitstream reconstruction data available\n", report)

    def test_gain_map_box(self):
        # A single byte is no readable bundle; a long one makes the box buffer grow.
        for payload in (b"\0", bytes(range(256)) * 20):
            with self.subTest(size=len(payload)):
                path = self.jxl("gain%d.jxl" % len(payload), boxes=[("jhgm", payload)])
                result = self.zellinfo("-v", path)
                self.assertEqual(result.returncode, 0)
                stdout = result.stdout.decode()
                self.assertIn('Box:\n  type: "jhgm"\n  size: %d\n  contents size: %d\n'
                              % (8 + len(payload), len(payload)), stdout)
                self.assertNotIn("Unknown box", stdout)
                self.assertNotIn("Unexpected JXL_DEC_BOX_COMPLETE", result.stderr.decode())
                if READS_GAIN_MAP_BUNDLES:
                    if len(payload) == 1:
                        self.assertIn(b"Invalid gain map box found\n", result.stderr)
                else:
                    # This libjxl cannot read bundles: the box gets only the lines every box gets.
                    self.assertNotIn("Gain map", stdout)
                    self.assertNotIn(b"gain map", result.stderr)
                    self.assertEqual(self.report(path).count("jhgm"), 0)


class CommandLineTest(ZellinfoTestCase):
    USAGE = ("  INPUT                  input JPEG XL image filename(s)\n"
             "  -v (or --verbose)      more verbose output\n"
             "  -h (or --help or -?)   this help)\n")

    def test_no_arguments(self):
        result = self.zellinfo()
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.decode(),
                         "Usage: %s [-v] [-h] INPUT\n" % lt.program("zellinfo") + self.USAGE)

    def test_help_anywhere_reads_no_file(self):
        for flag in ("-h", "--help", "-?"):
            with self.subTest(flag):
                result = self.zellinfo("missing.jxl", flag)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout, b"")
                self.assertTrue(result.stderr.decode().endswith(self.USAGE))
                self.assertNotIn(b"Failed to read", result.stderr)

    def test_options_alone(self):
        result = self.zellinfo("-v", "--verbose")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))

    def test_verbose_applies_to_every_file(self):
        a = self.jxl("a.jxl")
        b = self.jxl("b.jxl", channels=1)
        report = self.report(a, b, "--verbose")
        self.assertEqual(report.count("Orientation: 1 (Normal)\n"), 2)
        # The reports follow one another with nothing between them.
        self.assertIn("Rendering intent: Relative\nJPEG XL image, 8x8, (possibly) lossless, "
                      "8-bit Grayscale\n", report)

    def test_unopenable_files(self):
        good = self.jxl("good.jxl")
        result = self.zellinfo(self.path("missing.jxl"), "--foo", good)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         "Failed to read file: %s\nFailed to read file: --foo\n"
                         % self.path("missing.jxl"))
        self.assertEqual(result.stdout.decode(),
                         "JPEG XL image, 8x8, (possibly) lossless, 8-bit RGB\n" + SRGB_LINES)

    def test_lone_dash_is_a_file_name(self):
        result = self.zellinfo("-")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, b"Failed to read file: -\n")


class BadInputTest(ZellinfoTestCase):
    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def test_not_jpeg_xl(self):
        path = self.write("text.jxl", b"hello, this is not an image\n")
        result = self.zellinfo(path)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"")
        self.assertTrue(result.stderr.decode().endswith("Decoder error\nError reading file: %s\n"
                                                        % path), result.stderr)

    def test_empty_file(self):
        path = self.write("empty.jxl", b"")
        result = self.zellinfo(path)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr.decode(), "Unexpected EOF\nError reading file: %s\n" % path)

    def test_directory(self):
        result = self.zellinfo(self.tmp)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr.decode(),
                         "Read error: Is a directory\nError reading file: %s\n" % self.tmp)

    def test_truncated_files(self):
        with open(self.jxl("whole.jxl", size=(64, 64), boxes=[("xml ", b"<x/>" * 100)]), "rb") as f:
            whole = f.read()
        for cut in (3, 40, len(whole) // 2, len(whole) - 1):
            with self.subTest(cut=cut):
                path = self.write("cut%d.jxl" % cut, whole[:cut])
                result = self.zellinfo(path)
                self.assertEqual(result.returncode, 0)
                has_basic_info = b"JPEG XL image" in result.stdout
                self.assertEqual(b"Error reading file" in result.stderr, not has_basic_info)

    def test_length_a_multiple_of_the_read_size(self):
        # The decoder must learn that the input ended together with its last bytes.
        base = os.path.getsize(self.jxl("probe.jxl", boxes=[("xml ", b"")]))
        for total in (2048, 4096):
            with self.subTest(total=total):
                path = self.jxl("exact%d.jxl" % total, boxes=[("xml ", b"x" * (total - base))])
                self.assertEqual(os.path.getsize(path), total)
                result = self.zellinfo(path)
                self.assertEqual(result.stderr, b"")
                self.assertIn(b"Uncompressed xml  metadata", result.stdout)

    def test_huge_declared_size_reads_only_the_header(self):
        path = self.jxl("huge.jxl", size=(1 << 30, 1 << 30), header_only=True)
        result = self.zellinfo(path)
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith(b"JPEG XL image, 1073741824x1073741824, "))
        self.assertNotIn(b"Error reading file", result.stderr)


if __name__ == "__main__":
    unittest.main()
