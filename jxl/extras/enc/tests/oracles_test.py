"""The writers' output judged by independent readers: ImageMagick, ffmpeg/ffprobe, netpbm,
numpy and exiftool. Each case builds raw samples here, has the writer encode them (through the
test program jxl_enc_write_case) and compares what the reader decodes with what was put in."""

import json
import re
import os
import struct
import subprocess
import unittest

import numpy as np

import lumra_test

WRITE_CASE = os.environ.get("JXL_ENC_WRITE_CASE", "")


def run(args, stdin=None):
    return subprocess.run([str(a) for a in args], input=stdin, capture_output=True, timeout=300)


def tool(*args):
    """Runs an oracle and returns its stdout; fails the test when the tool fails."""
    result = run(args)
    if result.returncode != 0:
        raise AssertionError("%s failed: %s" % (args[0], result.stderr.decode(errors="replace")))
    return result.stdout


def pattern(frames, height, width, channels, maxval, seed=0):
    """Smooth gradients (JPEG-friendly) with a little texture, as integers 0..maxval."""
    f, y, x, c = np.meshgrid(np.arange(frames), np.arange(height), np.arange(width),
                             np.arange(channels), indexing="ij")
    scale = 7 * width + 5 * height + 40 * channels + 23 * frames + 8
    v = (x * 7 + y * 5 + c * 40 + f * 23 + seed) / scale
    return np.round(v * maxval).astype(np.int64)


def sample_bytes(values, kind, big_endian):
    if kind == "u8":
        return values.astype(np.uint8).tobytes()
    if kind == "u16":
        return values.astype(">u2" if big_endian else "<u2").tobytes()
    return values.astype(">f4" if big_endian else "<f4").tobytes()


def lround(x):
    """C's lroundf for non-negative values."""
    return np.floor(np.asarray(x, dtype=np.float64) + 0.5).astype(np.int64)


def png_samples(values, kind, bits):
    """What the PNG writer stores for input samples: (16-bit values, PNG bit depth)."""
    if kind == "u8":
        if bits < 8:
            f = np.float32(255.0 / ((1 << bits) - 1))
            values = lround(values.astype(np.float32) * f)
        return values, 8
    if kind == "u16":
        f = np.float32(65535.0 / ((1 << bits) - 1))
        return np.minimum(lround(values.astype(np.float32) * f), 65535), 16
    v = np.clip(values.astype(np.float32), 0, 1)
    return lround(v * np.float32(65535)), 16


class WriterCase(lumra_test.ProgramTestCase):
    """Helpers to run one writer and read its files back."""

    def write(self, extension, values, kind="u8", bits=8, big_endian=True, alpha=False,
              extra=(), args=(), expect_ok=True, failure=b"Encode failed"):
        """values: array (frames, height, width, channels) including alpha. extra: list of
        (type, bits, values (frames, height, width)). Returns the output prefix."""
        frames, height, width, channels = values.shape
        raw = self.path("in.raw")
        with open(raw, "wb") as f:
            f.write(sample_bytes(values, kind, big_endian))
        cmd = [WRITE_CASE, self.path("out"), extension, "--size", width, height,
               "--color", channels - (1 if alpha else 0), "--type", kind,
               "--endian", "big" if big_endian else "little", "--bits", bits, "--frames", frames,
               "--pixels", raw]
        if alpha:
            cmd.append("--alpha")
        for i, (ec_type, ec_bits, ec_values) in enumerate(extra):
            path = self.path("ec%d.raw" % i)
            with open(path, "wb") as f:
                f.write(sample_bytes(ec_values, kind, big_endian))
            cmd += ["--ec", ec_type, ec_bits, path]
        cmd += list(args)
        result = run(cmd)
        if expect_ok:
            self.assertSucceeds(result, " ".join(map(str, cmd)))
        else:
            self.assertFailsCleanly(result)
            self.assertIn(failure, result.stderr)
        return self.path("out")

    def output(self, extension, index=0, ec=None):
        if ec is None:
            return self.path("out-%d%s" % (index, extension))
        return self.path("out-ec%d-%d%s" % (ec, index, extension))

    def magick_rgba16(self, path):
        """(height, width, 4) uint16 as ImageMagick decodes the file."""
        width, height = map(int, tool("magick", "identify", "-format", "%w %h", path).split())
        data = tool("magick", path, "-depth", "16", "-endian", "MSB", "rgba:-")
        return np.frombuffer(data, dtype=">u2").reshape(height, width, 4).astype(np.int64)


def as_rgba16(values16, channels_with_alpha, alpha):
    """Expands (h, w, c) 16-bit samples to what an RGBA reader reports."""
    color = values16[..., :channels_with_alpha - (1 if alpha else 0)]
    if color.shape[-1] == 1:
        color = np.repeat(color, 3, axis=-1)
    a = values16[..., -1:] if alpha else np.full(color.shape[:-1] + (1,), 65535)
    return np.concatenate([color, a], axis=-1)


class PngTable(WriterCase):
    """PNG over sample type x bit depth x channels x alpha, decoded by ImageMagick."""

    CASES = [  # (type, bits, colour channels, alpha)
        (kind, bits, color, alpha)
        for kind, bits in [("u8", 8), ("u8", 4), ("u8", 1), ("u16", 16), ("u16", 12), ("u16", 9),
                           ("f32", 32)]
        for color in (1, 3)
        for alpha in (False, True)
    ]

    def test_table(self):
        for kind, bits, color, alpha in self.CASES:
            for big_endian in ((True, False) if kind != "u8" else (True,)):
                with self.subTest(kind=kind, bits=bits, color=color, alpha=alpha, big=big_endian):
                    channels = color + (1 if alpha else 0)
                    if kind == "f32":
                        values = pattern(1, 5, 7, channels, 1000) / 800.0 - 0.1  # some out of 0..1
                    else:
                        values = pattern(1, 5, 7, channels, (1 << bits) - 1)
                    self.write(".png", values, kind, bits, big_endian, alpha)
                    path = self.output(".png")
                    stored, depth = png_samples(values[0], kind, bits)
                    color_type = {(1, False): 0, (3, False): 2, (1, True): 4, (3, True): 6}
                    self.assertEqual(png_header(path), (depth, color_type[color, alpha]))
                    expected = stored * 257 if depth == 8 else stored
                    np.testing.assert_array_equal(self.magick_rgba16(path),
                                                  as_rgba16(expected, channels, alpha))

    def test_extra_channels_are_grey_pngs(self):
        values = pattern(2, 4, 6, 3, 255)
        depth = pattern(2, 4, 6, 1, 255, seed=9)[..., 0]
        self.write(".png", values, extra=[(1, 8, depth)])
        for frame in range(2):
            path = self.output(".png", frame, ec=0)
            self.assertEqual(png_header(path), (8, 0))
            got = self.magick_rgba16(path)[..., 0]
            np.testing.assert_array_equal(got, depth[frame] * 257)


def png_header(path):
    """(bit depth, colour type) of a PNG as exiftool reads its header."""
    tags = json.loads(tool("exiftool", "-j", "-n", "-PNG:BitDepth", "-PNG:ColorType", path))[0]
    return tags["BitDepth"], tags["ColorType"]


class ApngTiming(WriterCase):
    """Animated PNG frames and delays as ffmpeg reads them."""

    def frames_and_durations(self, path):
        # max_fps 0: keep short delays as written instead of the demuxer's default rate.
        out = tool("ffprobe", "-v", "error", "-max_fps", "0", "-select_streams", "v:0",
                   "-show_entries", "frame=duration_time", "-of", "json", path)
        return [float(f["duration_time"]) for f in json.loads(out)["frames"]]

    def decoded_frames(self, path, height, width):
        data = tool("ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough",
                    "-f", "rawvideo", "-pix_fmt", "rgba", "-")
        return np.frombuffer(data, dtype=np.uint8).reshape(-1, height, width, 4)

    def test_frames_pixels_and_delays(self):
        values = pattern(3, 6, 8, 4, 255)
        self.write(".png", values, alpha=True,
                   args=["--animation", 1000, 1, 0, "--durations", "100,250,1000"])
        self.assertFalse(os.path.exists(self.output(".png", 1)))  # one APNG, not three PNGs
        path = self.output(".png")
        self.assertEqual(self.frames_and_durations(path), [0.1, 0.25, 1.0])
        np.testing.assert_array_equal(self.decoded_frames(path, 6, 8), values.astype(np.uint8))

    def test_sixteen_bit_animation(self):
        values = pattern(2, 3, 4, 3, 65535)
        self.write(".apng", values, "u16", 16, args=["--animation", 10, 1, 0, "--durations", "1,2"])
        path = self.output(".apng")
        self.assertEqual(self.frames_and_durations(path), [0.1, 0.2])
        data = tool("ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough",
                    "-f", "rawvideo", "-pix_fmt", "rgb48be", "-")
        got = np.frombuffer(data, dtype=">u2").reshape(2, 3, 4, 3)
        np.testing.assert_array_equal(got, values)

    def test_delays_that_do_not_fit_16_bits(self):
        values = pattern(3, 2, 2, 3, 255)
        cases = [
            # (ticks per second, durations, expected seconds)
            ((65536, 1), "6554,65536,1", [6554 / 65536, 1.0, 1 / 65535]),
            ((1000, 1), "70000,100,1", [70.0, 0.1, 0.001]),
            ((30000, 1001), "1,2,3", [1001 / 30000, 2002 / 30000, 3003 / 30000]),
        ]
        for (num, den), durations, expected in cases:
            with self.subTest(tps=(num, den)):
                self.write(".png", values,
                           args=["--animation", num, den, 0, "--durations", durations])
                got = self.frames_and_durations(self.output(".png"))
                self.assertEqual(len(got), 3)
                for g, e in zip(got, expected):
                    self.assertAlmostEqual(g, e, delta=max(2e-5, e * 1e-4))


class JpegCases(WriterCase):
    """JPEG output decoded by ImageMagick, its markers read by exiftool."""

    def decode(self, path, channels):
        data = tool("magick", path, "-depth", "8", "gray:-" if channels == 1 else "rgb:-")
        return np.frombuffer(data, dtype=np.uint8).astype(np.float64)

    def test_table(self):
        for kind, bits in (("u8", 8), ("u16", 16), ("u16", 10)):
            for color in (1, 3):
                for alpha in (False, True):
                    with self.subTest(kind=kind, bits=bits, color=color, alpha=alpha):
                        channels = color + (1 if alpha else 0)
                        maxval = (1 << bits) - 1 if kind == "u8" else 65535
                        values = pattern(1, 16, 24, channels, maxval)
                        self.write(".jpg", values, kind, bits, True, alpha)
                        path = self.output(".jpg")
                        info = tool("magick", "identify", "-format", "%w %h %[colorspace] %Q",
                                    path).decode().split()
                        self.assertEqual(info[:3], ["24", "16", "Gray" if color == 1 else "sRGB"])
                        self.assertEqual(info[3], "100")
                        expected = values[0, ..., :color]
                        if kind == "u16":
                            expected = (expected + 128) // 257
                        error = self.decode(path, color) - expected.reshape(-1)
                        self.assertLess(np.abs(error).max(), 4)

    def test_quality_subsampling_and_progression(self):
        values = pattern(1, 32, 32, 3, 255)
        for options, quality, sampling, interlace in [
            ([], "95", "1x1,1x1,1x1", "None"),
            (["chroma_subsampling=420"], "95", "2x2,1x1,1x1", "None"),
            (["chroma_subsampling=422", "progressive=0"], "95", "2x1,1x1,1x1", "JPEG"),
            (["q=70", "progressive=4"], "70", "1x1,1x1,1x1", "JPEG"),
        ]:
            with self.subTest(options=options):
                args = ["--option", "q=95"]
                for option in options:
                    args += ["--option", option]
                self.write(".jpeg", values, args=args)
                layout = "%Q %[jpeg:sampling-factor] %[interlace]"
                info = tool("magick", "identify", "-format", layout, self.output(".jpeg")).decode()
                self.assertEqual(info.split(), [quality, sampling, interlace])

    def test_icc_and_exif_markers(self):
        values = pattern(1, 8, 8, 3, 255)
        icc = lumra_test.icc_profile(size=70000)
        with open(self.path("p.icc"), "wb") as f:
            f.write(icc)
        with open(self.path("e.exif"), "wb") as f:
            f.write(exif_with_orientation(6))
        self.write(".jpg", values,
                   args=["--icc", self.path("p.icc"), "--exif", self.path("e.exif")])
        path = self.output(".jpg")
        self.assertEqual(tool("exiftool", "-b", "-ICC_Profile", path), icc)
        tags = exif_tags(path, "Orientation", "Make", "ProfileDescription")
        self.assertEqual(tags["Orientation"], 1)
        self.assertEqual(tags["Make"], "Lumra")
        self.assertEqual(tags["ProfileDescription"], "Lumra test")

    def test_failures(self):
        values = pattern(1, 4, 4, 3, 255)
        with open(self.path("big.exif"), "wb") as f:
            f.write(exif_with_orientation(1) + bytes(65528))
        self.write(".jpg", values, args=["--exif", self.path("big.exif")], expect_ok=False)
        self.write(".jpg", values, args=["--option", "jpeg_encoder=sjpeg"], expect_ok=False)
        self.write(".jpg", values, args=["--option", "q=abc"], expect_ok=False)
        self.write(".jpg", pattern(1, 1, 65501, 1, 255), expect_ok=False)


class PnmTable(WriterCase):
    """PGM, PPM, PNM, PFM and PAM headers read by netpbm, pixels by ImageMagick."""

    def pamfile(self, path):
        return tool("pamfile", path).decode()

    def test_pgm_ppm_pnm(self):
        for extension, color in ((".ppm", 3), (".pgm", 1), (".pnm", 1), (".pnm", 3)):
            for kind, bits in (("u8", 8), ("u8", 5), ("u16", 16), ("u16", 10)):
                with self.subTest(extension=extension, kind=kind, bits=bits, color=color):
                    values = pattern(2, 3, 5, color, (1 << bits) - 1)
                    self.write(extension, values, kind, bits)
                    for frame in range(2):
                        path = self.output(extension, frame)
                        kind_name = "PPM raw" if color == 3 else "PGM raw"
                        self.assertIn("%s, 5 by 3  maxval %d" % (kind_name, (1 << bits) - 1),
                                      self.pamfile(path))
                        got = self.magick_rgba16(path)
                        scale = 65535 / ((1 << bits) - 1)
                        expected = lround(values[frame] * scale)
                        np.testing.assert_array_equal(got, as_rgba16(expected, color, False))

    def test_extra_channel_files(self):
        values = pattern(1, 3, 4, 3, 65535)
        for ec_bits in (16, 12):
            with self.subTest(ec_bits=ec_bits):
                depth = pattern(1, 3, 4, 1, (1 << ec_bits) - 1, seed=3)[..., 0]
                self.write(".ppm", values, "u16", 16, extra=[(1, ec_bits, depth)])
                path = self.output(".ppm", 0, ec=0)
                self.assertIn("PGM raw, 4 by 3  maxval %d" % ((1 << ec_bits) - 1),
                              self.pamfile(path))
                got = self.magick_rgba16(path)[..., 0]
                np.testing.assert_array_equal(got, lround(depth[0] * 65535 / ((1 << ec_bits) - 1)))
        # An 8-bit channel in 16-bit samples cannot be written with a header that fits.
        depth8 = pattern(1, 3, 4, 1, 255)[..., 0]
        self.write(".ppm", values, "u16", 16, extra=[(0, 8, depth8)], expect_ok=False)

    def test_pfm(self):
        for color in (1, 3):
            for big_endian in (True, False):
                with self.subTest(color=color, big=big_endian):
                    values = pattern(1, 4, 5, color, 1000) / 1000.0
                    self.write(".pfm", values, "f32", 32, big_endian)
                    path = self.output(".pfm")
                    converted = tool_to_file(self, ["pfmtopam", "-maxval", "65535", path])
                    self.assertIn("PAM, 5 by 4 by %d maxval 65535" % color, self.pamfile(converted))
                    # Rows are stored bottom-up; both readers hand them back top-down.
                    for decoded in (path, converted):
                        got = self.magick_rgba16(decoded)
                        expected = as_rgba16(values[0] * 65535, color, False)
                        np.testing.assert_allclose(got, expected, atol=1.01)

    def test_pam(self):
        for kind, bits in (("u8", 8), ("u16", 16), ("u16", 12)):
            for color in (1, 3):
                for alpha in (False, True):
                    with self.subTest(kind=kind, bits=bits, color=color, alpha=alpha):
                        channels = color + (1 if alpha else 0)
                        values = pattern(1, 3, 4, channels, (1 << bits) - 1)
                        depth = pattern(1, 3, 4, 1, (1 << bits) - 1, seed=5)[..., 0]
                        self.write(".pam", values, kind, bits, alpha=alpha,
                                   extra=[(1, bits, depth)])
                        path = self.output(".pam")
                        tuple_type = ("GRAYSCALE", "GRAYSCALE_ALPHA", "RGB",
                                      "RGB_ALPHA")[channels - 1]
                        # netpbm joins the TUPLTYPE lines with blanks.
                        expected_info = "PAM, 4 by 3 by %d maxval %d\n    Tuple type: %s Depth\n"
                        expected_info %= (channels + 1, (1 << bits) - 1, tuple_type)
                        self.assertIn(expected_info, self.pamfile(path))
                        # Every sample as netpbm reads it: colour, then the extra channel.
                        expected = np.concatenate([values[0], depth[0][..., None]], axis=-1)
                        np.testing.assert_array_equal(pamtable(path), expected)


def pamtable(path):
    """The samples of a netpbm file as netpbm's pamtable prints them: (height, width, depth)."""
    rows = [line.replace("|", " ").split() for line in tool("pamtable", path).decode().splitlines()]
    data = np.array([[int(v) for v in row] for row in rows if row])
    info = tool("pamfile", path).decode()
    width, height, depth = map(int, re.search(r"(\d+) by (\d+) by (\d+)", info).groups())
    return data.reshape(height, width, depth)


def tool_to_file(case, args):
    """Runs a netpbm filter and stores its output in a scratch file."""
    path = case.path("filtered-%d.pam" % len(os.listdir(case.tmp)))
    with open(path, "wb") as f:
        f.write(tool(*args))
    return path


class PgxCases(WriterCase):
    """PGX files decoded by ffmpeg."""

    def test_grey_8_and_16_bits(self):
        for kind, bits, big_endian in (("u8", 8, True), ("u16", 16, True), ("u16", 16, False)):
            with self.subTest(kind=kind, big=big_endian):
                values = pattern(2, 3, 5, 1, (1 << bits) - 1)
                self.write(".pgx", values, kind, bits, big_endian)
                for frame in range(2):
                    path = self.output(".pgx", frame)
                    fmt = "gray" if bits == 8 else "gray16be"
                    data = tool("ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo",
                                "-pix_fmt", fmt, "-")
                    got = np.frombuffer(data, dtype=np.uint8 if bits == 8 else ">u2")
                    np.testing.assert_array_equal(got.reshape(3, 5), values[frame, ..., 0])

    def test_refuses_other_depths_and_colour(self):
        self.write(".pgx", pattern(1, 2, 2, 1, 4095), "u16", 12, expect_ok=False)
        self.write(".pgx", pattern(1, 2, 2, 3, 255), expect_ok=False)


class NumPyCases(WriterCase):
    """The .npy arrays loaded by numpy, the JSON by the json module."""

    def test_frames_extra_channels_preview_and_json(self):
        values = pattern(2, 3, 4, 3, 1000) / 1000.0
        alpha = pattern(2, 3, 4, 1, 1000, seed=7)[..., 0] / 1000.0
        preview = pattern(1, 1, 2, 3, 100) / 100.0
        with open(self.path("preview.raw"), "wb") as f:
            f.write(sample_bytes(preview, "f32", False))
        self.write(".npy", values, "f32", 32, False, extra=[(0, 32, alpha)],
                   args=["--animation", 1000, 1, 0, "--durations", "100,40",
                         "--preview", 2, 1, self.path("preview.raw")])
        array = np.load(self.output(".npy"))
        self.assertEqual(array.dtype, np.dtype("<f4"))
        self.assertEqual(array.shape, (2, 3, 4, 4))
        np.testing.assert_allclose(array[..., :3], values, rtol=1e-7)
        np.testing.assert_allclose(array[..., 3], alpha, rtol=1e-7)
        preview_array = np.load(self.path("out-preview.npy"))
        self.assertEqual(preview_array.shape, (1, 1, 2, 3))
        np.testing.assert_allclose(preview_array, preview, rtol=1e-7)
        with open(self.path("out.json")) as f:
            meta = json.load(f)
        self.assertEqual([frame["duration"] for frame in meta["frames"]], [0.1, 0.04])
        self.assertEqual(meta["extra_channel_type"], ["Alpha"])
        self.assertEqual(meta["bits_per_sample"], [32, 32])
        self.assertEqual(meta["preview"], {})


class MetadataBlobs(WriterCase):
    """Metadata in PNG text chunks and the blob writers, read by exiftool."""

    def test_png_raw_profiles(self):
        values = pattern(1, 4, 4, 3, 255)
        with open(self.path("e.exif"), "wb") as f:
            f.write(exif_with_orientation(6))
        with open(self.path("x.xmp"), "wb") as f:
            f.write(XMP)
        self.write(".png", values,
                   args=["--exif", self.path("e.exif"), "--xmp", self.path("x.xmp")])
        tags = exif_tags(self.output(".png"), "Orientation", "Make", "XMP:Rating")
        self.assertEqual(tags["Orientation"], 1)
        self.assertEqual(tags["Make"], "Lumra")
        self.assertEqual(tags["Rating"], 4)

    def test_blob_writers(self):
        values = pattern(1, 2, 2, 3, 255)
        exif = exif_with_orientation(3)
        with open(self.path("e.exif"), "wb") as f:
            f.write(exif)
        with open(self.path("x.xmp"), "wb") as f:
            f.write(XMP)
        for extension, expected in ((".exif", exif), (".xmp", XMP), (".xml", XMP)):
            with self.subTest(extension=extension):
                self.write(extension, values, args=["--exif", self.path("e.exif"),
                                                    "--xmp", self.path("x.xmp")])
                path = self.output(extension)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), expected)  # written as stored, orientation kept
        tags = exif_tags(self.output(".exif"), "Orientation", "Make")
        self.assertEqual(tags["Orientation"], 3)
        self.assertEqual(tags["Make"], "Lumra")
        tags = exif_tags(self.output(".xmp"), "XMP:Rating")
        self.assertEqual(tags["Rating"], 4)


class Failures(WriterCase):
    """Inputs a writer must refuse with a failed encode: no crash, no partial success."""

    def test_png_wider_than_libpng_allows(self):
        self.write(".png", np.zeros((1, 1, 1000001, 1), dtype=np.int64), expect_ok=False)

    def test_unknown_extension(self):
        self.write(".tif", pattern(1, 2, 2, 3, 255), expect_ok=False, failure=b"no writer for .tif")

    def test_rotated_image(self):
        for extension in (".png", ".jpg", ".ppm", ".npy", ".exif"):
            with self.subTest(extension=extension):
                self.write(extension, pattern(1, 2, 2, 3, 255), args=["--orientation", 6],
                           expect_ok=False)


XMP = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>'
       b'<x:xmpmeta xmlns:x="adobe:ns:meta/">'
       b'<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
       b'<rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="4"/>'
       b'</rdf:RDF></x:xmpmeta><?xpacket end="w"?>')


def exif_tags(path, *names):
    """Tags as exiftool reads them from a file, as numbers where they have them."""
    return json.loads(tool("exiftool", "-j", "-n", *["-" + name for name in names], path))[0]


def exif_with_orientation(orientation):
    """A little-endian TIFF-header Exif blob: Make "Lumra" and Orientation."""
    make = b"Lumra\0"
    entries = 2
    ifd_size = 2 + 12 * entries + 4
    make_offset = 8 + ifd_size
    out = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", entries)
    out += struct.pack("<HHII", 0x010F, 2, len(make), make_offset)
    out += struct.pack("<HHIHH", 0x0112, 3, 1, orientation, 0)
    out += struct.pack("<I", 0) + make
    return out




if __name__ == "__main__":
    unittest.main()
