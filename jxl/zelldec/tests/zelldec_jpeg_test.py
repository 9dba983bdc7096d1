"""Rebuilding the JPEG files that JPEG XL fixtures were transcoded from, byte for byte, and the
choice between rebuilding and encoding pixels anew."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelldec_support as zs  # noqa: E402

import lumra_test  # noqa: E402


class JpegReconstruction(zs.ZelldecTestCase):
    def transcoded(self, name, *magick_args):
        jpeg = self.path(name + ".jpg")
        lumra_test.magick(*magick_args, jpeg)
        jxl, _ = self.make_jxl(name + ".jxl", "--jpeg", jpeg, raw=False)
        return jpeg, jxl

    def test_rebuilt_byte_for_byte(self):
        cases = {
            "colour420": ("-size", "48x32", "gradient:red-blue", "-sampling-factor", "2x2",
                          "-quality", "85"),
            "colour444": ("-size", "33x17", "plasma:", "-seed", "3", "-sampling-factor", "1x1",
                          "-quality", "92"),
            "grey": ("-size", "20x20", "gradient:", "-colorspace", "Gray", "-quality", "75"),
            "progressive": ("-size", "40x24", "gradient:green-yellow", "-interlace", "JPEG"),
        }
        for name, args in cases.items():
            with self.subTest(name=name):
                jpeg, jxl = self.transcoded(name, *args)
                out = self.path(name + ".out.jpg")
                result = self.assertDecodes(jxl, out, "-v")
                self.assertIn("Reconstructed to JPEG.\n", result.stderr.decode())
                self.assertEqual(self.read(out), self.read(jpeg))

    def test_exif_of_the_jpeg_survives(self):
        jpeg, jxl = self.transcoded("exif", "-size", "16x16", "xc:orange", "-set",
                                    "comment", "kept")
        zs.exiftool("-overwrite_original", "-Artist=Lumra test", jpeg)
        jxl, _ = self.make_jxl("exif2.jxl", "--jpeg", jpeg, raw=False)
        out = self.path("exif.out.jpg")
        self.assertDecodes(jxl, out, "-J")
        self.assertEqual(self.read(out), self.read(jpeg))
        self.assertIn("Lumra test", zs.exiftool("-Artist", out))

    def test_stdin_to_stdout(self):
        jpeg, jxl = self.transcoded("pipe", "-size", "24x16", "gradient:white-black")
        result = self.assertDecodes("-", "-", "--output_format", "jpg", stdin=self.read(jxl))
        self.assertEqual(result.stdout, self.read(jpeg))

    def test_pixels_instead_of_reconstruction(self):
        jpeg, jxl = self.transcoded("pix", "-size", "32x32", "gradient:red-blue", "-quality", "60")
        for flag in (["-j"], ["--pixels_to_jpeg"], ["--jpeg_quality", "95"]):
            with self.subTest(flag=flag):
                out = self.path("pix.out.jpg")
                result = self.assertDecodes(jxl, out, *flag)
                self.assertNotIn("Reconstructed to JPEG.", result.stderr.decode())
                self.assertNotEqual(self.read(out), self.read(jpeg))
                self.assertEqual(lumra_test.magick("identify", "-format", "%Q", out).decode(), "95")
        png = self.path("pix.png")  # other formats always decode pixels
        self.assertDecodes(jxl, png)
        self.assertLess(lumra_test.psnr(png, jpeg), float("inf"))
        self.assertGreater(lumra_test.psnr(png, jpeg), 30)

    def test_reconstruction_without_output_and_repetitions(self):
        _, jxl = self.transcoded("bench", "-size", "64x64", "plasma:", "-seed", "5")
        result = self.assertDecodes(jxl, "--disable_output", "-J", "--num_reps", "2")
        err = result.stderr.decode()
        self.assertIn("Reconstructed to JPEG.\n", err)
        self.assertRegex(err, r"64 x 64, second: [0-9.]+ MP/s( \[[0-9., ]+\])?, second: [0-9.]+ MB/s( \[[0-9., ]+\])?, "
                         r"2 reps")
        self.assertEqual(os.listdir(self.tmp).count("bench.out.jpg"), 0)


if __name__ == "__main__":
    unittest.main()
