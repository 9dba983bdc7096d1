"""zelldec's numbered frame and extra-channel files, metadata blobs and side outputs, standard
output, and failures to write."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelldec_support as zs  # noqa: E402
from zelldec_support import np  # noqa: E402

import lumra_test  # noqa: E402


class NumberedFiles(zs.ZelldecTestCase):
    def test_frames_as_separate_files(self):
        for count, names in ((3, ["0", "1", "2"]), (12, ["%02d" % i for i in range(12)])):
            with self.subTest(count=count):
                frames = ["--frame", "duration=1"] * count
                jxl, raw = self.make_jxl("f%d.jxl" % count, "--size", "3x2", "--animation", "10",
                                         *frames)
                out = self.path("out%d.ppm" % count)
                self.assertDecodes(jxl, out, "--output_frames")
                for i, suffix in enumerate(names):
                    data = self.read("%s-%s.ppm" % (out, suffix))
                    self.assertEqual(data, b"P6\n3 2\n255\n" + self.raw_samples(raw, frame=i).tobytes())
                self.assertFalse(os.path.exists(out))

    def test_animation_in_one_png_even_with_output_frames(self):
        jxl, _ = self.make_jxl("anim.jxl", "--size", "4x4", "--animation", "10",
                               "--frame", "duration=1", "--frame", "duration=1", raw=False)
        out = self.path("a.png")
        self.assertDecodes(jxl, out, "--output_frames")
        self.assertEqual(zs.ffprobe_frames(out), 2)
        self.assertEqual(sorted(os.listdir(self.tmp)), ["a.png", "anim.jxl"])

    def test_only_the_first_frame_without_output_frames(self):
        jxl, raw = self.make_jxl("two.jxl", "--size", "2x2", "--animation", "10",
                                 "--frame", "duration=1", "--frame", "duration=1")
        out = self.path("one.ppm")
        self.assertDecodes(jxl, out)
        self.assertEqual(self.read(out), b"P6\n2 2\n255\n" + self.raw_samples(raw).tobytes())

    def test_layers_without_coalescing(self):
        jxl, raw = self.make_jxl("layers.jxl", "--size", "6x4", "--frame", "name=base",
                                 "--frame", "x0=1,y0=1,w=2,h=2,blend=replace")
        self.assertDecodes(jxl, self.path("one.ppm"))
        self.assertEqual(sorted(n for n in os.listdir(self.tmp) if n.startswith("one")),
                         ["one.ppm"])
        out = self.path("nc.ppm")
        self.assertDecodes(jxl, out, "--no_coalescing")
        self.assertEqual(self.read(out + "-0.ppm"), b"P6\n6 4\n255\n" + self.raw_samples(raw).tobytes())
        self.assertEqual(self.read(out + "-1.ppm"),
                         b"P6\n2 2\n255\n" + self.raw_samples(raw, frame=1).tobytes())

    def test_extra_channels_as_grey_files(self):
        jxl, raw = self.make_jxl("ec.jxl", "--size", "5x3", "--ec", "depth", "--ec", "thermal")
        out = self.path("a.ppm")
        self.assertDecodes(jxl, out, "--output_extra_channels")
        self.assertEqual(self.read(out), b"P6\n5 3\n255\n" + self.raw_samples(raw).tobytes())
        for k in (1, 2):
            data = self.read("%s-ec%d.pgm" % (out, k))
            self.assertEqual(data, b"P5\n5 3\n255\n" + self.raw_samples(raw, ec=k - 1).tobytes())
            self.assertIn("5 by 3", lumra_test.run(["pamfile", "%s-ec%d.pgm" % (out, k)]).stdout.decode())

    def test_repetitions_do_not_pile_up_extra_channels(self):
        jxl, raw = self.make_jxl("rep.jxl", "--size", "3x2", "--ec", "depth")
        out = self.path("r.ppm")
        self.assertDecodes(jxl, out, "--output_extra_channels", "--num_reps", "3")
        self.assertEqual(sorted(n for n in os.listdir(self.tmp) if n.startswith("r.ppm")),
                         ["r.ppm", "r.ppm-ec1.pgm"])
        self.assertEqual(self.read(out + "-ec1.pgm"),
                         b"P5\n3 2\n255\n" + self.raw_samples(raw, ec=0).tobytes())

    def test_extra_channel_as_grey_png(self):
        jxl, raw = self.make_jxl("ecp.jxl", "--size", "4x4", "--alpha", "--ec", "depth:8:range")
        out = self.path("b.png")
        self.assertDecodes(jxl, out, "--output_extra_channels")
        self.assertTrue(np.array_equal(zs.magick_samples(out, 8, "rgba"), self.raw_samples(raw)))
        self.assertTrue(np.array_equal(zs.magick_samples(out + "-ec1.png", 8, "gray"),
                                       self.raw_samples(raw, ec=1)))  # the alpha counts as channel 0

    def test_stdout_concatenates_every_file(self):
        jxl, raw = self.make_jxl("s.jxl", "--size", "2x2", "--animation", "10",
                                 "--frame", "duration=1", "--frame", "duration=1")
        result = self.assertDecodes(jxl, "-", "--output_format", "ppm", "--output_frames")
        expected = b"".join(b"P6\n2 2\n255\n" + self.raw_samples(raw, frame=i).tobytes()
                            for i in range(2))
        self.assertEqual(result.stdout, expected)

    def test_stdin_and_stdout(self):
        jxl, raw = self.make_jxl("p.jxl", "--size", "3x1")
        result = self.assertDecodes("-", "-", "--output_format", "PPM", stdin=self.read(jxl))
        self.assertEqual(result.stdout, b"P6\n3 1\n255\n" + self.raw_samples(raw).tobytes())


class MetadataAndSideOutputs(zs.ZelldecTestCase):
    def boxed(self):
        exif = self.path("exif.bin")
        tiff = (b"MM\x00\x2a\x00\x00\x00\x08\x00\x01" + b"\x01\x3b\x00\x02\x00\x00\x00\x06"
                b"\x00\x00\x00\x1a\x00\x00\x00\x00" + b"Lumra\x00")
        with open(exif, "wb") as f:
            f.write(b"\x00\x00\x00\x00" + tiff)
        xmp = self.path("xmp.bin")
        packet = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
                  b'<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
                  b'<rdf:Description xmlns:dc="http://purl.org/dc/elements/1.1/">'
                  b'<dc:format>image/jxl</dc:format></rdf:Description></rdf:RDF></x:xmpmeta>'
                  b'<?xpacket end="w"?>')
        with open(xmp, "wb") as f:
            f.write(packet)
        jumbf = self.path("jumbf.bin")
        with open(jumbf, "wb") as f:
            f.write(b"\x00\x00\x00\x10jumdLumraBlob")
        jxl, _ = self.make_jxl("m.jxl", "--size", "4x4", "--box", "Exif=" + exif,
                               "--box", "xml =" + xmp, "--box", "jumb=" + jumbf,
                               "--compress-boxes", raw=False)
        return jxl, tiff, packet, self.read(jumbf)

    def test_blobs(self):
        jxl, tiff, packet, jumbf = self.boxed()
        for name, expected in (("o.exif", tiff), ("o.xmp", packet), ("o.xml", packet),
                               ("o.jumbf", jumbf), ("o.JUMB", jumbf)):
            with self.subTest(name=name):
                self.assertDecodes(jxl, self.path(name))
                self.assertEqual(self.read(name), expected)
        self.assertIn("Lumra", zs.exiftool("-Artist", self.path("o.exif")))
        self.assertIn("image/jxl", zs.exiftool("-XMP:Format", self.path("o.xmp")))

    def test_missing_blob_gives_an_empty_file(self):
        jxl, _ = self.make_jxl("plain.jxl", "--size", "2x2", raw=False)
        self.assertDecodes(jxl, self.path("none.xmp"))
        self.assertEqual(self.read("none.xmp"), b"")

    def test_icc_outputs(self):
        jxl, _ = self.make_jxl("p3.jxl", "--size", "4x4", "--color", "DisplayP3", "--distance", "1",
                               raw=False)
        icc, orig = self.path("out.icc"), self.path("orig.icc")
        self.assertDecodes(jxl, self.path("o.png"), "--icc_out", icc, "--orig_icc_out", orig,
                           "--color_space", "RGB_D65_SRG_Rel_SRG")
        self.assertEqual(self.read(icc)[36:40], b"acsp")
        self.assertEqual(self.read(orig)[36:40], b"acsp")
        self.assertNotEqual(self.read(icc), self.read(orig))  # converted to sRGB on request
        for profile in (icc, orig):
            self.assertIn("ICC", zs.exiftool("-s3", "-FileType", profile))


class WriteFailures(zs.ZelldecTestCase):
    def setUp(self):
        super().setUp()
        self.jxl, _ = self.make_jxl("in.jxl", "--size", "8x8", raw=False)

    def test_full_disk_is_a_failure(self):
        # The bytes fit stdio's buffer, so only the close can notice.
        result = self.zelldec("--quiet", self.jxl, "/dev/full", "--output_format", "ppm")
        self.assertFailsCleanly(result)
        self.assertIn("No space left on device", result.stderr.decode())

    def test_full_stdout_is_a_failure(self):
        with open("/dev/full", "wb") as full:
            result = subprocess.run([zs.zelldec_path(), "--quiet", self.jxl, "-", "--output_format",
                                     "ppm"], stdout=full, stderr=subprocess.PIPE, timeout=120)
        self.assertFailsCleanly(result)
        self.assertIn(b"Could not write to file\nError: No space left on device", result.stderr)

    def test_missing_folder(self):
        path = self.path("no/such/o.png")
        result = self.zelldec("--quiet", self.jxl, path)
        self.assertFailsCleanly(result)
        self.assertTrue(result.stderr.decode().startswith("Could not open %s for writing\nError: " % path))

    def test_side_output_failure(self):
        result = self.zelldec("--quiet", self.jxl, self.path("o.npy"), "--metadata_out",
                              self.path("no/such/meta.json"))
        self.assertFailsCleanly(result)
        self.assertTrue(os.path.exists(self.path("o.npy")))  # written before the failure


if __name__ == "__main__":
    unittest.main()
