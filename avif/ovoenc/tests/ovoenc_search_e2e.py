"""ovoenc's target-size search: the bisection's passes, what it keeps, which quality it searches,
and that every pass encodes the same image (metadata included)."""

import os
import re
import unittest

import lumra_test
import ovoenc_fixtures as fx

# One worker thread keeps the encoder deterministic, so a size seen once is seen again.
FAST = ["-c", "aom", "-s", "10", "-j", "1"]


class TargetSize(lumra_test.ProgramTestCase):
    def setUp(self):
        super().setUp()
        fx.write_png(self.path("in.png"), fx.photo_like(64, 64))
        fx.write_png(self.path("alpha.png"), fx.photo_like(64, 64, channels=4))

    def search(self, *args, stdin=b""):
        result = self.run_program("ovoenc", *FAST, *args, stdin=stdin, cwd=self.tmp)
        self.assertSucceeds(result)
        out = result.stdout.decode()
        sizes = [int(s) for s in re.findall(r"Encoded image of size (\d+) bytes\.", out)]
        qualities = [int(q) for q in re.findall(r"Encoding with initial settings: .*?color quality \[(\d+)", out)]
        return out, sizes, qualities

    def test_bisection_keeps_the_closest_pass(self):
        target = 1500
        out, sizes, qualities = self.search("--target-size", target, "in.png", "out.avif")
        self.assertIn("Starting a binary search to find the color and alpha qualities generating the "
                      "encoded image size closest to 1500 bytes, please wait...\n", out)
        self.assertLessEqual(len(sizes), 7)
        self.assertEqual(qualities[0], 50)
        distances = [abs(s - target) for s in sizes]
        best = distances.index(min(distances))
        kept = re.search(r"Kept the encoded image of size (\d+) bytes generated with color quality "
                         r"(\d+) and alpha quality (\d+)\.\n", out)
        self.assertIsNotNone(kept, out)
        self.assertEqual(int(kept.group(1)), sizes[best])
        self.assertEqual(int(kept.group(2)), qualities[best])
        self.assertEqual(kept.group(2), kept.group(3))
        self.assertEqual(os.path.getsize(self.path("out.avif")), sizes[best])

    def test_an_exact_hit_ends_the_search(self):
        _, sizes, _ = self.search("--target-size", "1", "in.png", "first.avif")
        out, exact_sizes, _ = self.search("--target-size", sizes[0], "in.png", "out.avif")
        self.assertEqual(exact_sizes, [sizes[0]])
        self.assertNotIn("Kept the encoded image", out)
        self.assertEqual(os.path.getsize(self.path("out.avif")), sizes[0])

    def test_the_quality_not_given_is_searched(self):
        out, _, qualities = self.search("--qalpha", "70", "--target-size", "900", "alpha.png", "a.avif")
        self.assertIn("search to find the color quality generating", out)
        self.assertRegex(out, r"generated with color quality \d+\.\n")
        self.assertNotIn("and alpha quality", out)
        self.assertIn("alpha quality [70 (Medium)]", out)

        out, _, qualities = self.search("-q", "70", "--target-size", "900", "alpha.png", "b.avif")
        self.assertIn("search to find the alpha quality generating", out)
        self.assertRegex(out, r"generated with alpha quality \d+\.\n")
        self.assertEqual(set(qualities), {70})

    def test_progressive_search_starts_above_the_preview_quality(self):
        _, _, qualities = self.search("--progressive", "--target-size", "1000", "in.png", "out.avif")
        self.assertEqual(qualities[0], 55)

    def test_every_pass_keeps_the_input_colour_profile_and_metadata(self):
        with open(self.path("p.icc"), "wb") as f:
            f.write(fx.icc_profile(b"camera"))
        lumra_test.magick("-size", "64x48", "gradient:red-blue", self.path("in.jpg"))
        fx.run_tool("exiftool", "-q", "-overwrite_original", "-Artist=Tester", "-XMP-dc:Title=Hello",
                    "-ICC_Profile<=" + self.path("p.icc"), self.path("in.jpg"))
        plain, _, _ = self.search("in.jpg", "plain.avif")
        searched, _, _ = self.search("--target-size", "2000", "in.jpg", "searched.avif")
        dump = lambda out: re.search(r"AVIF to be written:.*? \* Gain map       : \w+\n", out, re.S).group(0)
        self.assertEqual(dump(searched), dump(plain))
        self.assertIn(" * Color Primaries: 2\n", dump(searched))
        for name in ("plain.avif", "searched.avif"):
            tags = fx.exif_tags(self.path(name), "Artist", "Title", "ProfileDescription")
            self.assertEqual(tags, {"Artist": "Tester", "Title": "Hello", "ProfileDescription": "camera"})
            self.assertEqual(fx.nclx(fx.heif_info(self.path(name)))[:2], (2, 2))

    def test_standard_input_stream_is_read_once_for_all_passes(self):
        stream = fx.y4m_bytes(64, 64, frames=3)
        out, sizes, _ = self.search("--target-size", "1200", "out.avif", "--stdin", stdin=stream)
        self.assertGreater(len(sizes), 1)
        # Every pass encodes all three frames, and searches all of them.
        frame_lines = re.findall(r"\* Encoding frame (\d+) \[[^\]]*\] color quality \[(\d+)", out)
        self.assertEqual(len(frame_lines), 2 * len(sizes))
        self.assertEqual(fx.frame_count(self.path("out.avif")), 3)
        for (_, quality), pass_quality in zip(frame_lines[::2], re.findall(
                r"Encoding with initial settings: .*?color quality \[(\d+)", out)):
            self.assertEqual(quality, pass_quality)


if __name__ == "__main__":
    unittest.main()
