"""Pixel outputs of zelldec judged by independent readers: ImageMagick for PNG and JPEG, numpy
for NumPy, PFM, PAM and PGX, netpbm for PNM, ffprobe for APNG. Fixtures are lossless, so the
samples must come back exactly."""

import json
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelldec_support as zs  # noqa: E402
from zelldec_support import np  # noqa: E402

import lumra_test  # noqa: E402


class PixelFormats(zs.ZelldecTestCase):
    def test_png_8_and_16_bit_with_alpha(self):
        for bits, depth, dtype in ((8, 8, "u1"), (12, 16, "<u2"), (16, 16, "<u2")):
            with self.subTest(bits=bits):
                jxl, raw = self.make_jxl("rgba%d.jxl" % bits, "--size", "9x5", "--alpha",
                                         "--bits", bits, "--seed", bits)
                out = self.path("o%d.png" % bits)
                self.assertDecodes(jxl, out)
                expected = self.raw_samples(raw, dtype=dtype).astype(np.uint32)
                if bits == 12:  # PNG holds 16 bits: samples are stretched to the full range
                    expected = np.array([round(v * 65535 / 4095) for v in expected])
                got = zs.magick_samples(out, depth, "rgba").astype(np.uint32)
                self.assertTrue(np.array_equal(got, expected))

    def test_grey_png(self):
        jxl, raw = self.make_jxl("g.jxl", "--size", "7x3", "--channels", "1")
        out = self.path("g.png")
        self.assertDecodes(jxl, out)
        self.assertEqual(zs.image_channels(out), "gray")
        self.assertTrue(np.array_equal(zs.magick_samples(out, 8, "gray"),
                                       self.raw_samples(raw)))

    def test_pnm_family_keeps_the_file_depth(self):
        jxl, raw = self.make_jxl("rgb10.jxl", "--size", "6x4", "--bits", "10")
        out = self.path("o.ppm")
        self.assertDecodes(jxl, out)
        data = self.read(out)
        magic, w, h, maxval, start = zs.netpbm_header(data)
        self.assertEqual((magic, w, h, maxval), ("P6", 6, 4, 1023))
        got = np.frombuffer(data[start:], dtype=">u2")
        self.assertTrue(np.array_equal(got, self.raw_samples(raw, dtype="<u2")))
        # netpbm agrees with the header
        info = lumra_test.run(["pamfile", out]).stdout.decode()
        self.assertIn("6 by 4", info)
        self.assertIn("maxval 1023", info)

    def test_users_bit_depth_is_kept_for_pnm(self):
        jxl, _ = self.make_jxl("rgb16.jxl", "--size", "5x2", "--bits", "16")
        for extension, option, maxval in ((".ppm", [], 65535), (".ppm", ["--bits_per_sample", "8"], 255),
                                          (".pnm", ["--bits_per_sample=12"], 4095)):
            with self.subTest(extension=extension, option=option):
                out = self.path("o" + extension)
                self.assertDecodes(jxl, out, *option)
                _, _, _, got, _ = zs.netpbm_header(self.read(out))
                self.assertEqual(got, maxval)

    def test_pfm_is_float_bottom_up(self):
        jxl, raw = self.make_jxl("f.jxl", "--size", "5x3", "--float", "--bits", "32")
        out = self.path("o.pfm")
        self.assertDecodes(jxl, out)
        data = self.read(out)
        header = data.split(b"\n", 3)
        self.assertEqual(header[0], b"PF")
        self.assertEqual(header[1], b"5 3")
        scale = float(header[2])
        pixels = np.frombuffer(header[3], dtype="<f4" if scale < 0 else ">f4").reshape(3, 5, 3)
        expected = self.raw_samples(raw, dtype="<f4").reshape(3, 5, 3)
        self.assertTrue(np.array_equal(pixels[::-1], expected))

    def test_pam_with_alpha(self):
        jxl, raw = self.make_jxl("a.jxl", "--size", "4x3", "--alpha")
        out = self.path("o.pam")
        self.assertDecodes(jxl, out)
        data = self.read(out)
        end = data.index(b"ENDHDR\n") + 7
        header = data[:end].decode()
        for line in ("P7\n", "WIDTH 4\n", "HEIGHT 3\n", "DEPTH 4\n", "MAXVAL 255\n"):
            self.assertIn(line, header)
        self.assertEqual(data[end:], self.raw_samples(raw).tobytes())

    def test_pgx_grey(self):
        jxl, raw = self.make_jxl("g16.jxl", "--size", "3x2", "--channels", "1", "--bits", "16")
        out = self.path("o.pgx")
        self.assertDecodes(jxl, out)
        data = self.read(out)
        self.assertTrue(data.startswith(b"PG ML + 16 3 2\n"))
        self.assertTrue(np.array_equal(np.frombuffer(data[15:], dtype=">u2"),
                                       self.raw_samples(raw, dtype="<u2")))

    def test_numpy_with_json_metadata(self):
        jxl, raw = self.make_jxl("n.jxl", "--size", "4x2", "--float", "--bits", "32",
                                 "--animation", "10", "--frame", "name=one,duration=2",
                                 "--frame", "name=two,duration=3")
        out, meta = self.path("o.npy"), self.path("o.json")
        self.assertDecodes(jxl, out, "--metadata_out", meta)
        array = np.load(out)
        self.assertEqual(array.shape, (2, 2, 4, 3))
        self.assertEqual(array.dtype, np.dtype("<f4"))
        for frame in range(2):
            expected = self.raw_samples(raw, frame=frame, dtype="<f4").reshape(2, 4, 3)
            self.assertTrue(np.array_equal(array[frame], expected))
        info = json.loads(self.read(meta))
        self.assertEqual([f["name"] for f in info["frames"]], ["one", "two"])
        self.assertAlmostEqual(info["frames"][1]["duration"], 0.3, places=5)

    def test_apng_animation_counted_by_ffprobe(self):
        jxl, raw = self.make_jxl("anim.jxl", "--size", "8x6", "--animation", "100",
                                 "--frame", "duration=10", "--frame", "duration=20",
                                 "--frame", "duration=30")
        out = self.path("o.apng")
        self.assertDecodes(jxl, out)
        self.assertEqual(zs.ffprobe_frames(out), 3)
        # The last frame's samples, as ffmpeg plays the animation.
        got = zs.ffmpeg_frame_rgb24(out, 2)
        self.assertEqual(got, self.raw_samples(raw, frame=2).tobytes())

    def test_new_jpeg_from_pixels_has_the_asked_quality(self):
        jxl, _ = self.make_jxl("p.jxl", "--size", "32x32", "--pattern", "gradient", raw=False)
        for args, quality in (([], "95"), (["-q", "70"], "70")):
            with self.subTest(args=args):
                out = self.path("o.jpg")
                result = self.assertDecodes(jxl, out, *args)
                if not args:
                    self.assertIn("Warning: could not decode losslessly to JPEG. Retrying with "
                                  "--pixels_to_jpeg...\n", result.stderr.decode())
                self.assertEqual(lumra_test.magick("identify", "-format", "%m %Q", out).decode(),
                                 "JPEG " + quality)

    def test_output_format_overrides_the_extension(self):
        jxl, _ = self.make_jxl("rgb.jxl", "--size", "3x3", raw=False)
        out = self.path("x.png")
        self.assertDecodes(jxl, out, "--output_format", "ppm")
        self.assertTrue(self.read(out).startswith(b"P6\n3 3\n255\n"))
        upper = self.path("X.PNG")  # letter case does not matter
        self.assertDecodes(jxl, upper)
        self.assertEqual(zs.image_channels(upper), "srgb")


class AlphaBlending(zs.ZelldecTestCase):
    def blend(self, extra, background="#3366cc"):
        jxl, raw = self.make_jxl("a.jxl", "--size", "6x4", "--alpha", *extra)
        out = self.path("o.png")
        self.assertDecodes(jxl, out, "--alpha_blend", "--background", background)
        self.assertEqual(zs.image_channels(out), "srgb")
        return zs.magick_samples(out, 8).reshape(-1, 3).astype(float), \
            self.raw_samples(raw).reshape(-1, 4).astype(float) / 255

    def test_straight_alpha_over_background(self):
        got, rgba = self.blend([])
        bg = np.array([0x33, 0x66, 0xcc]) / 255
        expected = bg * (1 - rgba[:, 3:]) + rgba[:, :3] * rgba[:, 3:]
        self.assertLessEqual(np.abs(got - expected * 255).max(), 0.51)

    def test_premultiplied_colour_is_not_multiplied_twice(self):
        # The fixture feeds colour samples that are already premultiplied: blending adds only
        # the background's share.
        got, rgba = self.blend(["--premultiplied"], background="white")
        expected = rgba[:, :3] + (1 - rgba[:, 3:])
        multiplied_twice = rgba[:, :3] * rgba[:, 3:] + (1 - rgba[:, 3:])
        # The fixture must hold pixels where the two readings differ, or the check proves nothing.
        self.assertGreater(np.abs(np.minimum(expected, 1) - multiplied_twice).max() * 255, 8)
        self.assertLessEqual(np.abs(got - np.minimum(expected, 1) * 255).max(), 1.01)

    def test_premultiplied_colour_is_written_as_straight_alpha(self):
        # PNG holds straight alpha: premultiplied samples must be divided by their alpha.
        jxl, raw = self.make_jxl("p.jxl", "--size", "6x4", "--alpha", "--premultiplied")
        out = self.path("o.png")
        self.assertDecodes(jxl, out)
        got = zs.magick_samples(out, 8, "rgba").reshape(-1, 4).astype(float)
        rgba = self.raw_samples(raw).reshape(-1, 4).astype(float)
        seen = rgba[:, 3] > 0
        straight = np.minimum(rgba[:, :3] / np.maximum(rgba[:, 3:], 1) * 255, 255)
        self.assertTrue((np.abs(straight - rgba[:, :3]) > 8)[seen].any())
        self.assertLessEqual(np.abs(got[:, :3] - straight)[seen].max(), 1.01)
        self.assertTrue((got[:, 3] == rgba[:, 3]).all())


if __name__ == "__main__":
    unittest.main()
