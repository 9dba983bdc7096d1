"""ovoenc end to end: still images, metadata, transforms, grids, sequences, layers and the output
file, judged by libheif's tools, exiftool and ffprobe."""

import os
import re
import resource
import signal
import stat
import subprocess
import unittest

import numpy as np

import lumra_test
import ovoenc_fixtures as fx

FAST = ["-c", "aom", "-s", "10", "-j", "2"]


class EncodeTestCase(lumra_test.ProgramTestCase):
    def ovoenc(self, *args, stdin=b""):
        return self.run_program("ovoenc", *FAST, *args, stdin=stdin, cwd=self.tmp)

    def encode(self, *args, stdin=b""):
        result = self.ovoenc(*args, stdin=stdin)
        self.assertSucceeds(result)
        return result.stdout.decode()

    def png(self, name, pixels, **kwargs):
        return fx.write_png(self.path(name), pixels, **kwargs)

    def info(self, name):
        return fx.heif_info(self.path(name))

    def decode(self, name):
        return fx.heif_decode(self.path(name), self.path(name + ".png"))


class StillImages(EncodeTestCase):
    def test_rgb_png_defaults_to_444_srgb_full_range(self):
        source = fx.photo_like(64, 48)
        self.png("in.png", source)
        out = self.encode("-q", "90", "in.png", "out.avif")
        self.assertIn("Successfully loaded: in.png\n", out)
        self.assertIn("AVIF to be written: (Lossy)\n", out)
        self.assertIn("Encoded successfully.\n", out)
        self.assertTrue(out.endswith("Wrote AVIF: out.avif\n"))
        info = self.info("out.avif")
        self.assertIn("image: 64x48", info)
        self.assertIn("colorspace: YCbCr, 4:4:4", info)
        self.assertIn("bit depth: 8", info)
        self.assertEqual(fx.nclx(info), (1, 13, 6, 1))
        self.assertGreater(fx.psnr(self.decode("out.avif")[..., :3], source), 30)

    def test_lossless_round_trips_exactly(self):
        source = fx.photo_like(40, 24)
        self.png("in.png", source)
        out = self.encode("-l", "in.png", "out.avif")
        self.assertIn("AVIF to be written: (Lossless)\n", out)
        self.assertIn("color quality [100 (Lossless)], alpha quality [100 (Lossless)]", out)
        self.assertEqual(fx.nclx(self.info("out.avif"))[2], 0)
        np.testing.assert_array_equal(self.decode("out.avif")[..., :3], source)

    def test_absurd_job_counts_are_capped_for_every_codec(self):
        # rav1e aborts the process when asked for ~100000 threads; the count is capped instead.
        self.png("in.png", fx.photo_like(16, 16))
        for codec in ("aom", "rav1e"):
            with self.subTest(codec=codec):
                self.encode("-c", codec, "-j", "99999", "in.png", codec + ".avif")
                self.assertIn("image: 16x16", self.info(codec + ".avif"))

    def test_quality_100_runs_the_lossless_diagnostics(self):
        self.png("in.png", fx.photo_like(32, 32))
        result = self.ovoenc("-q", "100", "in.png", "out.avif")
        self.assertSucceeds(result)
        self.assertIn("Quality set to 100, assuming --lossless to enable warnings on potential "
                      "lossless issues.\n", result.stdout.decode())
        self.assertIn("WARNING: [--lossless] Input data was RGB and matrixCoefficients isn't set to "
                      "identity", result.stderr.decode())
        self.assertIn("AVIF to be written: (Lossy)\n", result.stdout.decode())

    def test_lossless_warns_when_the_output_has_fewer_bits_than_the_input(self):
        deep = fx.photo_like(16, 16).astype(np.uint16) * 257
        self.png("gray16.png", deep[..., :1], bit_depth=16)
        self.png("rgb16.png", deep, bit_depth=16)
        self.png("gray8.png", fx.photo_like(16, 16, channels=1))
        depth_warning = ("WARNING: [--lossless] Input depth (16) is greater than output depth "
                         "(12). Output might not be lossless.\n")
        identity_warning = ("WARNING: [--lossless] Identity matrix is used but input depth (16) "
                            "does not match output depth (12). Output might not be lossless.\n")
        # Grey goes to 4:0:0 with another matrix than identity; RGB keeps the identity matrix and
        # its own warning, never both.
        cases = [("gray16.png", [depth_warning], "Lossy"),
                 ("rgb16.png", [identity_warning], "Lossy"),
                 ("gray8.png", [], "Lossless")]
        for name, warnings, verdict in cases:
            with self.subTest(name):
                result = self.ovoenc("-l", name, "out.avif")
                self.assertSucceeds(result)
                stderr = result.stderr.decode()
                self.assertEqual([line + "\n" for line in stderr.splitlines()
                                  if line.startswith("WARNING")], warnings, stderr)
                self.assertIn("AVIF to be written: (%s)\n" % verdict, result.stdout.decode())
                self.assertIn("bit depth: %d" % (12 if verdict == "Lossy" else 8),
                              self.info("out.avif"))

    def test_formats_depths_and_colour_options(self):
        gray = fx.photo_like(32, 32, channels=1)
        deep = (fx.photo_like(32, 32).astype(np.uint16) * 257)
        self.png("rgb.png", fx.photo_like(32, 32))
        self.png("gray.png", gray)
        self.png("deep.png", deep, bit_depth=16)
        cases = [
            (["rgb.png"], "YCbCr, 4:4:4", 8, (1, 13, 6, 1)),
            (["gray.png"], "monochrome", 8, None),
            (["deep.png"], "YCbCr, 4:4:4", 12, None),
            (["-d", "10", "rgb.png"], "YCbCr, 4:4:4", 10, None),
            (["-y", "420", "rgb.png"], "YCbCr, 4:2:0", 8, None),
            (["-y", "422", "-r", "limited", "rgb.png"], "YCbCr, 4:2:2", 8, (1, 13, 6, 0)),
            (["--cicp", "9/16/9", "rgb.png"], "YCbCr, 4:4:4", 8, (9, 16, 9, 1)),
        ]
        for args, colorspace, depth, cicp in cases:
            with self.subTest(args=args):
                self.encode(*args, "out.avif")
                info = self.info("out.avif")
                self.assertIn("colorspace: " + colorspace, info)
                self.assertIn("bit depth: %d" % depth, info)
                if cicp:
                    self.assertEqual(fx.nclx(info), cicp)

    def test_identity_matrix_on_gray_is_reset_with_a_warning_on_stdout(self):
        self.png("gray.png", fx.photo_like(32, 32, channels=1))
        out = self.encode("--cicp", "1/13/0", "gray.png", "out.avif")
        self.assertIn("WARNING: matrixCoefficients may not be set to identity (0) when encoding "
                      "4:0:0. Resetting MC to defaults (6).\n", out)
        self.assertEqual(fx.nclx(self.info("out.avif"))[2], 6)

    def test_alpha_and_premultiplied_alpha(self):
        source = fx.photo_like(48, 32, channels=4)
        self.png("alpha.png", source)
        self.encode("--qalpha", "100", "alpha.png", "out.avif")
        self.assertIn("alpha channel: yes", self.info("out.avif"))
        np.testing.assert_array_equal(self.decode("out.avif")[..., 3], source[..., 3])
        self.encode("-p", "alpha.png", "pre.avif")
        self.assertIn("alpha channel: yes (premultiplied)", self.info("pre.avif"))

    def test_jpeg_planes_are_copied_without_conversion(self):
        lumra_test.magick("-size", "64x32", "gradient:red-blue", "-sampling-factor", "2x2",
                          self.path("in.jpg"))
        out = self.encode("in.jpg", "out.avif")
        self.assertIn("Directly copied JPEG pixel data (no YUV conversion): in.jpg\n", out)
        self.assertIn("colorspace: YCbCr, 4:2:0", self.info("out.avif"))

    def test_depth_extension_adds_a_sample_transform(self):
        deep = (fx.photo_like(32, 32).astype(np.uint16) * 257)
        self.png("deep.png", deep, bit_depth=16)
        self.encode("-d", "8,8", "deep.png", "out.avif")
        data = open(self.path("out.avif"), "rb").read()
        self.assertIn(b"sato", data)
        self.assertIn("bit depth: 8", self.info("out.avif"))


class Metadata(EncodeTestCase):
    def setUp(self):
        super().setUp()
        lumra_test.magick("-size", "64x48", "gradient:red-blue", self.path("in.jpg"))
        with open(self.path("p.icc"), "wb") as f:
            f.write(fx.icc_profile(b"embedded"))
        fx.run_tool("exiftool", "-q", "-overwrite_original", "-Artist=Tester", "-Orientation#=6",
                    "-XMP-dc:Title=Hello", "-ICC_Profile<=" + self.path("p.icc"), self.path("in.jpg"))

    def test_jpeg_metadata_is_carried_over(self):
        self.encode("in.jpg", "out.avif")
        tags = fx.exif_tags(self.path("out.avif"), "Artist", "Title", "Orientation", "ProfileDescription")
        self.assertEqual(tags.get("Artist"), "Tester")
        self.assertEqual(tags.get("Title"), "Hello")
        self.assertEqual(tags.get("ProfileDescription"), "embedded")
        # The orientation becomes a rotation property, and the stored Exif says "normal".
        self.assertEqual(tags.get("Orientation"), "Horizontal (normal)")
        self.assertIn("angle (ccw): 270", self.info("out.avif"))

    def test_ignore_options_drop_metadata(self):
        self.encode("--ignore-exif", "--ignore-xmp", "--ignore-icc", "in.jpg", "out.avif")
        tags = fx.exif_tags(self.path("out.avif"), "Artist", "Title", "ProfileDescription")
        self.assertEqual(tags, {})
        self.assertEqual(fx.nclx(self.info("out.avif"))[:2], (1, 13))

    def test_payload_files_replace_the_input_metadata(self):
        with open(self.path("other.icc"), "wb") as f:
            f.write(fx.icc_profile(b"override"))
        fx.run_tool("exiftool", "-q", "-Artist=Override", "-o", self.path("other.jpg"), self.path("in.jpg"))
        exif = fx.exif_binary(self.path("other.jpg"), "Exif")
        self.assertTrue(exif.startswith(b"II") or exif.startswith(b"MM"))
        with open(self.path("other.exif"), "wb") as f:
            f.write(exif)
        with open(self.path("other.xmp"), "wb") as f:
            f.write(b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/'
                    b'02/22-rdf-syntax-ns#"><rdf:Description xmlns:dc="http://purl.org/dc/elements/1.1/">'
                    b'<dc:title><rdf:Alt><rdf:li xml:lang="x-default">Replaced</rdf:li></rdf:Alt>'
                    b'</dc:title></rdf:Description></rdf:RDF></x:xmpmeta>')
        out = self.encode("--icc", "other.icc", "--exif", "other.exif", "--xmp", "other.xmp",
                          "in.jpg", "out.avif")
        tags = fx.exif_tags(self.path("out.avif"), "Artist", "Title", "ProfileDescription")
        self.assertEqual(tags, {"Artist": "Override", "Title": "Replaced", "ProfileDescription": "override"})
        self.assertEqual(fx.exif_binary(self.path("out.avif"), "ICC_Profile"),
                         open(self.path("other.icc"), "rb").read())
        # An ICC profile leaves primaries and transfer unspecified rather than claiming sRGB.
        self.assertIn(" * Color Primaries: 2\n * Transfer Char. : 2\n", out)


class Transforms(EncodeTestCase):
    def test_transform_properties(self):
        self.png("in.png", fx.photo_like(64, 48))
        out = self.encode("--irot", "1", "--imir", "0", "--pasp", "3,2", "--crop", "8,8,32,16",
                          "--clli", "100,50", "in.png", "out.avif")
        self.assertIn("    * irot (Rotation)      : 1\n", out)
        info = self.info("out.avif")
        self.assertIn("crop: left=8 top=8 right=24 bottom=24", info)
        self.assertIn("angle (ccw): 90", info)
        self.assertIn("mirror: vertical", info)
        self.assertIn("pixel aspect ratio: 3/2", info)
        self.assertIn("MaxCLL=100 MaxFALL=50", info)
        self.assertEqual(self.decode("out.avif").shape[:2], (32, 16))

    def test_irot_value_is_taken_as_eight_bits(self):
        self.png("in.png", fx.photo_like(64, 48))
        out = self.encode("--irot", "257", "in.png", "out.avif")
        self.assertIn("    * irot (Rotation)      : 1\n", out)

    def test_clean_aperture_values(self):
        self.png("in.png", fx.photo_like(64, 48))
        self.encode("--clap", "32,1,16,1,0,1,0,1", "in.png", "out.avif")
        self.assertEqual(self.decode("out.avif").shape[:2], (16, 32))


class Grids(EncodeTestCase):
    def test_single_image_is_split_into_cells(self):
        source = fx.photo_like(256, 256)
        self.png("in.png", source)
        out = self.encode("-q", "90", "-g", "2x2", "in.png", "out.avif")
        self.assertIn("Preparing to encode a 2x2 grid (4 cells)...\n", out)
        self.assertIn("Single image input for a grid image. Attempting to split into 4 cells...\n", out)
        self.assertIn(" * Resolution     : 256x256\n", out)
        info = self.info("out.avif")
        self.assertIn("tiles: 2x2, tile size: 128x128", info)
        self.assertGreater(fx.psnr(self.decode("out.avif")[..., :3], source), 30)

    def test_one_input_per_cell_and_extra_inputs_ignored(self):
        cells = [fx.photo_like(64, 64, seed=s) for s in range(5)]
        for i, cell in enumerate(cells):
            self.png("c%d.png" % i, cell)
        result = self.ovoenc("-q", "90", "-g", "2x2", "c0.png", "c1.png", "c2.png", "c3.png",
                             "c4.png", "out.avif")
        self.assertSucceeds(result)
        self.assertIn("Loading additional cells for grid image (4 cells)...\n", result.stdout.decode())
        self.assertIn("WARNING: [--grid] More than 4 images were supplied for this 2x2 grid. The rest "
                      "will be ignored.\n", result.stderr.decode())
        self.assertIn("tiles: 2x2, tile size: 64x64", self.info("out.avif"))
        decoded = self.decode("out.avif")[..., :3]
        quadrants = [decoded[:64, :64], decoded[:64, 64:], decoded[64:, :64], decoded[64:, 64:]]
        for quadrant, cell in zip(quadrants, cells):
            self.assertGreater(fx.psnr(quadrant, cell), 30)


    def test_frames_of_one_y4m_file_fill_the_cells(self):
        # The further frames share the first input's settings, so they are no "different settings".
        fx.write_y4m(self.path("two.y4m"), 64, 64, frames=2)
        out = self.encode("-q", "50", "-g", "2x1", "two.y4m", "out.avif")
        self.assertIn("Loading additional cells for grid image (2 cells)...\n", out)
        self.assertIn("tiles: 2x1, tile size: 64x64", self.info("out.avif"))


class Sequences(EncodeTestCase):
    def test_two_y4m_files_make_one_sequence_with_the_header_frame_rate(self):
        fx.write_y4m(self.path("a.y4m"), 64, 64, frames=3)
        fx.write_y4m(self.path("b.y4m"), 64, 64, frames=3, seed=1)
        out = self.encode("a.y4m", "b.y4m", "out.avif")
        self.assertEqual(len(re.findall(r"\* Encoding frame \d+ \[1/25 ts\]", out)), 6)
        self.assertIn(" * Repetition Count: Infinite\n", out)
        self.assertEqual(fx.sequence_track(self.path("out.avif")), (25, [1] * 6))

    def test_timing_options(self):
        fx.write_y4m(self.path("ntsc.y4m"), 64, 64, frames=2, rate="F30000:1001")
        cases = [
            ([], (30000, [1001, 1001])),
            (["--duration", "5"], (30, [5, 5])),
            (["--fps", "10"], (10, [1, 1])),
            (["--duration", "3", "--timescale", "100"], (100, [3, 3])),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.encode(*args, "ntsc.y4m", "ntsc.y4m", "out.avif")
                self.assertEqual(fx.sequence_track(self.path("out.avif")), (expected[0], expected[1] * 2))

    def test_duration_applies_to_the_inputs_after_it(self):
        fx.write_y4m(self.path("a.y4m"), 64, 64, frames=1)
        self.encode("a.y4m", "--duration", "4", "a.y4m", "--duration:u", "7", "a.y4m", "out.avif")
        # The first input takes the run default, which is the last duration given.
        self.assertEqual(fx.sequence_track(self.path("out.avif")), (30, [7, 4, 7]))

    def test_one_multi_frame_file_is_not_an_image_sequence_run(self):
        fx.write_y4m(self.path("a.y4m"), 64, 64, frames=3)
        out = self.encode("--repetition-count", "2", "a.y4m", "out.avif")
        frames = re.findall(r"\* Encoding frame (\d+)", out)
        self.assertEqual(frames, ["1", "2"])
        self.assertNotIn("Repetition Count", out)
        self.assertIn("repetitions: 3", self.info("out.avif"))
        self.assertEqual(fx.frame_count(self.path("out.avif")), 3)

    def test_png_sequence_from_standard_input_format(self):
        self.png("in.png", fx.photo_like(32, 32))
        out = self.encode("--input-format", "png", "out.avif", "--stdin",
                          stdin=open(self.path("in.png"), "rb").read())
        self.assertIn("Successfully loaded: (stdin)\n", out)
        self.assertIn("image: 32x32", self.info("out.avif"))


class Layers(EncodeTestCase):
    def test_layered_inputs(self):
        self.png("a.png", fx.photo_like(64, 64))
        self.png("b.png", fx.photo_like(64, 64, seed=3))
        out = self.encode("-q", "30", "a.png", "-q:u", "80", "b.png", "--layered", "out.avif")
        self.assertIn(" * Progressive    : Available\n", out)
        self.assertIn(" * Encoding layer 0: color quality [30 (Low)]", out)
        self.assertIn(" * Encoding layer 1: color quality [80 (High)]", out)
        self.assertIn(b"a1lx", open(self.path("out.avif"), "rb").read())
        self.assertIn("image: 64x64", self.info("out.avif"))

    def test_progressive_layers_from_one_input(self):
        self.png("a.png", fx.photo_like(64, 64))
        out = self.encode("--progressive", "a.png", "out.avif")
        self.assertIn(" * Encoding layer 0: color quality [10 (Low)]", out)
        self.assertIn(" * Encoding layer 1: color quality [60 (Medium)]", out)
        self.assertEqual(self.decode("out.avif").shape[:2], (64, 64))

    def test_progressive_and_lossless_warns_then_the_codec_refuses(self):
        # The coarse first layer needs a quantizer that lossless mode pins to 0.
        self.png("a.png", fx.photo_like(64, 64))
        result = self.ovoenc("--progressive", "-l", "a.png", "out.avif")
        self.assertFailsCleanly(result)
        self.assertIn("Automatic layered encoding is unsupported in lossless mode.\n",
                      result.stderr.decode())
        self.assertIn("ERROR: Failed to encode image: ", result.stderr.decode())
        self.assertFalse(os.path.exists(self.path("out.avif")))


class OutputFile(EncodeTestCase):
    def setUp(self):
        super().setUp()
        self.png("in.png", fx.photo_like(32, 32))

    def test_write_failure_is_a_failure(self):
        # /dev/full fails only when the buffered bytes are flushed at close.
        result = self.ovoenc("in.png", "/dev/full")
        self.assertFailsCleanly(result)
        self.assertRegex(result.stderr.decode(), r"Failed to write \d+ bytes: /dev/full\n")
        self.assertNotIn("Wrote AVIF", result.stdout.decode())

    def test_short_write_leaves_no_file_behind(self):
        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # the write fails instead of killing us
            resource.setrlimit(resource.RLIMIT_FSIZE, (64, 64))
        result = subprocess.run([lumra_test.program("ovoenc"), *FAST, "in.png", "out.avif"],
                                cwd=self.tmp, capture_output=True, preexec_fn=limit_file_size)
        self.assertFailsCleanly(result)
        self.assertRegex(result.stderr.decode(), r"Failed to write \d+ bytes: out.avif\n")
        self.assertNotIn("Wrote AVIF", result.stdout.decode())
        self.assertFalse(os.path.exists(self.path("out.avif")))

    def test_unopenable_output(self):
        result = self.ovoenc("in.png", "no/such/dir/out.avif")
        self.assertFailsCleanly(result)
        self.assertIn("ERROR: Failed to open file for write: no/such/dir/out.avif\n", result.stderr.decode())

    def test_no_overwrite_keeps_existing_files_even_unreadable_ones(self):
        target = self.path("out.avif")
        with open(target, "wb") as f:
            f.write(b"keep me")
        os.chmod(target, 0)
        try:
            result = self.ovoenc("--no-overwrite", "in.png", "out.avif")
            self.assertFailsCleanly(result)
            self.assertIn("ERROR: output file out.avif already exists and --no-overwrite was specified\n",
                          result.stderr.decode())
        finally:
            os.chmod(target, stat.S_IRUSR | stat.S_IWUSR)
        self.assertEqual(open(target, "rb").read(), b"keep me")

    def test_no_overwrite_keeps_a_dangling_link(self):
        # Nothing can be read through the link, yet writing through it would create its target.
        os.symlink("elsewhere.avif", self.path("out.avif"))
        result = self.ovoenc("--no-overwrite", "in.png", "out.avif")
        self.assertFailsCleanly(result)
        self.assertIn("ERROR: output file out.avif already exists and --no-overwrite was specified\n",
                      result.stderr.decode())
        self.assertFalse(os.path.exists(self.path("elsewhere.avif")))

    def test_no_overwrite_writes_new_files_and_plain_runs_replace(self):
        self.encode("--no-overwrite", "in.png", "out.avif")
        self.assertIn("image: 32x32", self.info("out.avif"))
        self.png("big.png", fx.photo_like(48, 40))
        self.encode("big.png", "out.avif")
        self.assertIn("image: 48x40", self.info("out.avif"))


if __name__ == "__main__":
    unittest.main()
