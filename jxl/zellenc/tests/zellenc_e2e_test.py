"""End-to-end tests of zellenc: every input format to a JPEG XL file that libjxl's own decoder
(zellenc_probe) reads back, JPEG transcoding, streaming input and output, the option rules and
their messages, and standard input and output."""

import json
import os
import struct
import subprocess
import unittest
import zlib

import numpy as np

import lumra_test
from lumra_test import ProgramTestCase, magick, png_bytes, program, run

RNG = np.random.default_rng(20240611)


def noise(shape, maxval=255, dtype=np.uint8):
    return RNG.integers(0, maxval + 1, size=shape).astype(dtype)


def ppm(pixels, maxval=255):
    """P5 for (h, w) arrays, P6 for (h, w, 3); 16-bit samples big endian."""
    magic = b"P5" if pixels.ndim == 2 else b"P6"
    h, w = pixels.shape[:2]
    data = pixels.astype(">u2" if maxval > 255 else np.uint8).tobytes()
    return b"%s\n%d %d\n%d\n" % (magic, w, h, maxval) + data


def pam(pixels, tupltype, maxval=255):
    h, w, depth = pixels.shape
    data = pixels.astype(">u2" if maxval > 255 else np.uint8).tobytes()
    return (b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n"
            % (w, h, depth, maxval, tupltype)) + data


def pfm(pixels):
    """Little-endian PFM; rows are stored bottom-up."""
    magic = b"Pf" if pixels.ndim == 2 else b"PF"
    h, w = pixels.shape[:2]
    return b"%s\n%d %d\n-1.0\n" % (magic, w, h) + pixels[::-1].astype("<f4").tobytes()


def pgx(pixels, bits):
    h, w = pixels.shape
    data = pixels.astype(">u2" if bits > 8 else np.uint8).tobytes()
    return b"PG ML + %d %d %d\n" % (bits, w, h) + data


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def apng(frames, delays_ms, plays=0, hidden_default=None):
    """An RGBA APNG whose every frame covers the whole canvas, played `plays` times (0: forever).
    With a hidden default image, that image comes first without an fcTL: only viewers that do not
    know APNG show it."""
    h, w = frames[0].shape[:2]
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    out += chunk(b"acTL", struct.pack(">II", len(frames), plays))

    def compressed(image):
        return zlib.compress(b"".join(b"\x00" + row.tobytes() for row in image))

    if hidden_default is not None:
        out += chunk(b"IDAT", compressed(hidden_default))
    seq = 0
    for i, (frame, delay) in enumerate(zip(frames, delays_ms)):
        out += chunk(b"fcTL", struct.pack(">IIIIIHHBB", seq, w, h, 0, 0, delay, 1000, 0, 0))
        seq += 1
        if i == 0 and hidden_default is None:
            out += chunk(b"IDAT", compressed(frame))
        else:
            out += chunk(b"fdAT", struct.pack(">I", seq) + compressed(frame))
            seq += 1
    return out + chunk(b"IEND", b"")


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def tiff_with_orientation(value):
    """A little-endian Exif blob whose first directory holds one SHORT orientation entry."""
    return (b"II*\x00\x08\x00\x00\x00\x01\x00" + struct.pack("<HHIH", 274, 3, 1, value)
            + b"\x00\x00" + b"\x00\x00\x00\x00")


class ZellencTestCase(ProgramTestCase):

    def write(self, name, data):
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def zellenc(self, *args, stdin=None):
        return self.run_program("zellenc", *args, stdin=stdin)

    def encode(self, source, *options, out="out.jxl"):
        """Encodes and asserts success; returns the output path and stderr text."""
        result = self.zellenc(source, self.path(out), *options)
        self.assertSucceeds(result, "zellenc %s %s" % (source, " ".join(map(str, options))))
        return self.path(out), result.stderr.decode(errors="replace")

    def info(self, path):
        result = run([program("zellenc_probe"), "info", path])
        self.assertSucceeds(result, "probe info")
        return json.loads(result.stdout)

    def pixels(self, path):
        """The decoded frames' samples as uint8, uint16 or float32 (as the image's depth says)."""
        info = self.info(path)
        out = self.path("probe.raw")
        self.assertSucceeds(run([program("zellenc_probe"), "pixels", path, out]), "probe pixels")
        dtype = (np.float32 if info["exponent_bits"] else
                 np.uint8 if info["bits"] <= 8 else np.dtype("<u2"))
        channels = info["color_channels"] + (1 if info["alpha_bits"] else 0)
        with open(out, "rb") as f:
            data = np.frombuffer(f.read(), dtype=dtype)
        return data.reshape(-1, info["ysize"], info["xsize"], channels), info

    def assertFails(self, result, *messages):
        self.assertFailsCleanly(result)
        stderr = result.stderr.decode(errors="replace")
        for message in messages:
            self.assertIn(message, stderr)


class InputFormatsTest(ZellencTestCase):
    """Every reader's input reaches a decodable JPEG XL file; lossless keeps every sample."""

    def test_lossless_round_trip_per_format(self):
        rgb8, gray8 = noise((5, 7, 3)), noise((6, 4))
        rgb16, gray10 = noise((3, 5, 3), 65535), noise((4, 6), 1023)
        rgba8, graya16 = noise((4, 3, 4)), noise((3, 3, 2), 65535)
        rgbf = RNG.random((4, 5, 3), dtype=np.float32)
        grayf = RNG.random((3, 6), dtype=np.float32)
        gray12 = noise((5, 3), 4095)
        cases = [
            ("ppm8.ppm", ppm(rgb8), rgb8, 8),
            ("pgm8.pgm", ppm(gray8), gray8[..., None], 8),
            ("ppm16.ppm", ppm(rgb16, 65535), rgb16, 16),
            ("pgm10.pgm", ppm(gray10, 1023), gray10[..., None], 10),
            ("pam_rgba.pam", pam(rgba8, b"RGB_ALPHA"), rgba8, 8),
            ("pam_graya16.pam", pam(graya16, b"GRAYSCALE_ALPHA", 65535), graya16, 16),
            ("pfm_rgb.pfm", pfm(rgbf), rgbf, 32),
            ("pfm_gray.pfm", pfm(grayf), grayf[..., None], 32),
            ("pgx12.pgx", pgx(gray12, 12), gray12[..., None], 12),
            ("png_rgb.png", png_bytes(7, 5, [r.tobytes() for r in rgb8], 2), rgb8, 8),
            ("png_rgba.png", png_bytes(3, 4, [r.tobytes() for r in rgba8], 6), rgba8, 8),
            ("png_gray16.png", png_bytes(5, 3, [r.astype(">u2").tobytes() for r in rgb16[..., 0]],
                                         0, 16), rgb16[..., :1], 16),
        ]
        for name, data, expected, bits in cases:
            with self.subTest(name):
                out, _ = self.encode(self.write(name, data), "-d", "0", out=name + ".jxl")
                frames, info = self.pixels(out)
                self.assertEqual(info["bits"], bits)
                self.assertEqual(frames.shape[0], 1)
                np.testing.assert_array_equal(frames[0], expected)

    def test_lossy_png_decodes_close_to_the_input(self):
        image = np.linspace(0, 255, 64 * 48 * 3).reshape(48, 64, 3).astype(np.uint8)
        src = self.write("g.png", png_bytes(64, 48, [r.tobytes() for r in image], 2))
        out, stderr = self.encode(src, "-d", "1")
        self.assertIn("Encoding [VarDCT, d1.000, effort: 7]", stderr)
        frames, info = self.pixels(out)
        self.assertFalse(info["uses_original_profile"])
        self.assertLess(np.abs(frames[0].astype(int) - image).max(), 24)

    def test_apng_animation_keeps_frames_and_durations(self):
        frames = [noise((6, 5, 4)) for _ in range(3)]
        out, stderr = self.encode(self.write("a.png", apng(frames, [100, 250, 40])), "-d", "0")
        self.assertRegex(stderr, r"Compressed to \d+ bytes \([\d.]+ bpp/frame\)\.\n")
        decoded, info = self.pixels(out)
        self.assertTrue(info["animation"])
        self.assertEqual(len(info["frames"]), 3)
        for i, frame in enumerate(frames):
            np.testing.assert_array_equal(decoded[i], frame)

    def test_gif_is_lossless_by_default(self):
        palette_image = self.path("p.ppm")
        with open(palette_image, "wb") as f:
            f.write(ppm((noise((9, 11, 3)) // 64 * 85).astype(np.uint8)))
        gif = self.path("g.gif")
        magick(palette_image, gif)
        out, stderr = self.encode(gif)
        self.assertIn("Modular, lossless", stderr)
        decoded, info = self.pixels(out)
        expected = np.frombuffer(magick(gif, "-depth", "8", "rgb:-"), np.uint8).reshape(9, 11, 3)
        np.testing.assert_array_equal(decoded[0][..., :3], expected)

    def test_jpeg_xl_input_is_reencoded(self):
        fixture = self.path("in.jxl")
        raw = self.path("in")
        self.assertSucceeds(self.run_program("zellfixture", "--size", "9x7", "--alpha", "--bits",
                                             "10", "--raw-out", raw, fixture))
        out, _ = self.encode(fixture, "-d", "0")
        decoded, info = self.pixels(out)
        with open(raw + ".frame0.raw", "rb") as f:
            expected = np.frombuffer(f.read(), "<u2").reshape(7, 9, 4)
        self.assertEqual(info["alpha_bits"], 10)
        # The JPEG XL reader hands over float samples in 0..1: back in 10 bits they must match.
        np.testing.assert_array_equal(decoded[0], expected)

    def test_unreadable_inputs(self):
        self.assertFails(self.zellenc(self.path("missing.png"), self.path("o.jxl")),
                         "Reading image data failed.\n")
        self.assertFails(self.zellenc(self.write("junk.bin", b"not an image at all"),
                                      self.path("o.jxl")), "Getting pixel data failed.\n")
        truncated = ppm(noise((8, 8, 3)))[:-5]
        self.assertFails(self.zellenc(self.write("t.ppm", truncated), self.path("o.jxl")),
                         "Getting pixel data failed.\n")
        self.assertFalse(os.path.exists(self.path("o.jxl")))


class AnimationCarryOverTest(ZellencTestCase):
    """APNG frames and play count through zellenc, zellinfo and zelldec back to APNG, judged by
    ffprobe and ffmpeg (frames) and exiftool (the play count)."""

    def ffprobe_frames(self, path):
        result = run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                      "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path])
        self.assertSucceeds(result, "ffprobe")
        return int(result.stdout.decode().strip())

    def ffmpeg_rgba(self, path):
        result = run(["ffmpeg", "-v", "error", "-f", "apng", "-i", path, "-fps_mode", "passthrough",
                      "-f", "rawvideo", "-pix_fmt", "rgba", "-"])
        self.assertSucceeds(result, "ffmpeg")
        return result.stdout

    def plays(self, path):
        result = run(["exiftool", "-s3", "-n", "-AnimationPlays", path])
        self.assertSucceeds(result, "exiftool")
        return result.stdout.decode().strip()

    def test_frames_and_play_count_carry_over(self):
        cases = [  # (hidden default image, plays, frames)
            (False, 0, 2), (False, 3, 3), (True, 1, 2), (True, 3, 3), (True, 0, 3)]
        for hidden, plays, count in cases:
            with self.subTest(hidden=hidden, plays=plays, frames=count):
                frames = [noise((4, 6, 4)) for _ in range(count)]
                src = self.write("in.png", apng(frames, [100] * count, plays,
                                                noise((4, 6, 4)) if hidden else None))
                # The oracle's own view of the input: the hidden image is no frame.
                self.assertEqual(self.ffprobe_frames(src), count)
                out, _ = self.encode(src, "-d", "0")

                result = run([program("zellinfo"), "-v", out])
                self.assertSucceeds(result, "zellinfo")
                report = result.stdout.decode()
                self.assertIn("Num loops: %d\n" % plays, report)
                self.assertEqual(report.count("Frame: Full image size, duration: 100.0 ms"), count)
                length = 0.1 * count * max(plays, 1)
                self.assertIn("Animation length: %.3f seconds%s\n"
                              % (length, " (looping)" if plays == 0 else ""), report)

                back = self.path("back.png")
                self.assertSucceeds(run([program("zelldec"), out, back]), "zelldec")
                self.assertEqual(self.ffprobe_frames(back), count)
                self.assertEqual(self.plays(back), str(plays))
                self.assertEqual(self.ffmpeg_rgba(back), self.ffmpeg_rgba(src))

    def test_still_png_and_an_animation_without_frames_of_its_own(self):
        image = noise((3, 5, 4))
        still = png_bytes(5, 3, [r.tobytes() for r in image], 6)
        # After the signature and IHDR (33 bytes), an acTL but no fcTL: the default image is all
        # there is to show, so it stays the one frame.
        lone = still[:33] + chunk(b"acTL", struct.pack(">II", 1, 0)) + still[33:]
        for name, data, animated in (("still.png", still, False), ("lone.png", lone, True)):
            with self.subTest(name):
                out, _ = self.encode(self.write(name, data), "-d", "0", out=name + ".jxl")
                decoded, info = self.pixels(out)
                self.assertEqual(info["animation"], animated)
                self.assertEqual(len(decoded), 1)
                np.testing.assert_array_equal(decoded[0], image)


class ColourChunksTest(ZellencTestCase):
    """Colour descriptions the JPEG XL library cannot make a profile of used to abort the
    process; now each run ends with status 0 or 1."""

    def run_case(self, source, *options):
        result = self.zellenc(source, self.path("o.jxl"), *options)
        self.assertIn(result.returncode, (0, 1), result.stderr.decode(errors="replace"))
        self.assertNotIn(b"AddressSanitizer", result.stderr)
        return result

    def test_impossible_chromaticities_are_ignored(self):
        def chrm(*values):
            return (b"cHRM", struct.pack(">8I", *values))
        cases = [
            ("wild_white_point", chrm(100000, 1, 4000000000, 33000, 30000, 4000000000, 15000,
                                      6000)),
            ("zeros", chrm(*[0] * 8)),
            ("white_y_zero", chrm(31270, 0, 64000, 33000, 30000, 60000, 15000, 6000)),
            ("red_y_zero", chrm(31270, 32900, 64000, 0, 30000, 60000, 15000, 6000)),
            ("x_plus_y_above_1", chrm(31270, 32900, 70000, 40000, 30000, 60000, 15000, 6000)),
            ("huge", chrm(*[0xFFFFFFFF] * 8)),
            ("collinear", chrm(31270, 32900, 10000, 10000, 20000, 20000, 30000, 30000)),
        ]
        for color_type, channels in ((2, 3), (0, 1)):
            rows = [bytes(2 * channels)] * 2
            for name, c in cases:
                with self.subTest(name, color_type=color_type):
                    src = self.write("c.png", png_bytes(2, 2, rows, color_type, chunks=[c]))
                    self.assertSucceeds(self.run_case(src))
                    color = self.info(self.path("o.jxl"))["color"]
                    self.assertEqual(color["white_point"], 1)  # D65: the chunk was ignored
                    if channels == 3:
                        self.assertEqual(color["primaries"], 1)
        real = chrm(31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000)
        src = self.write("c.png", png_bytes(2, 2, [bytes(6)] * 2, 2, chunks=[real]))
        self.assertSucceeds(self.run_case(src))
        self.assertEqual(self.info(self.path("o.jxl"))["color"]["primaries"], 2)  # custom

    def test_gamma_the_library_refuses_fails_cleanly(self):
        message = "Invalid color encoding: white point, primaries or gamma out of range.\n"
        for value, status in ((0, 1), (1, 1), (45455, 0), (100000, 0), (250000, 1)):
            with self.subTest(gamma=value):
                chunks = [(b"gAMA", struct.pack(">I", value))]
                src = self.write("g.png", png_bytes(2, 2, [bytes(6)] * 2, 2, chunks=chunks))
                result = self.run_case(src)
                self.assertEqual(result.returncode, status)
                if status:
                    self.assertFails(result, message, "EncodeImageJXL() failed.\n")

    def test_colour_descriptions_the_library_cannot_represent(self):
        message = "Invalid color encoding: white point, primaries or gamma out of range.\n"
        rgb = self.write("a.ppm", ppm(noise((2, 2, 3))))
        grey = self.write("a.pgm", ppm(noise((2, 2))))
        for source, description in (
                (grey, "Gra_1;0.00001_Rel_SRG"), (grey, "Gra_0.3;0.00001_Rel_SRG"),
                (rgb, "RGB_-0.3;0.3_SRG_Rel_SRG"), (rgb, "RGB_D65_0.1;0.1;0.2;0.2;0.3;0.3_Rel_SRG"),
                (rgb, "RGB_D65_0.1;0.1;0.2;0.2;0.3;0.300001_Rel_SRG"),
                (rgb, "RGB_inf;0.3_SRG_Rel_SRG"), (rgb, "RGB_D65_SRG_Rel_g2.5")):
            with self.subTest(description):
                self.assertFails(self.run_case(source, "-x", "color_space=" + description),
                                 message)
        self.assertSucceeds(self.run_case(
            rgb, "-x", "color_space=RGB_0.3127;0.329_0.64;0.33;0.3;0.6;0.15;0.06_Rel_SRG"))


class JpegTest(ZellencTestCase):

    def make_jpeg(self, name="in.jpg", exif_orientation=None):
        src = self.write("src.ppm", ppm(np.linspace(0, 255, 40 * 24 * 3).reshape(24, 40, 3)
                                        .astype(np.uint8)))
        path = self.path(name)
        magick(src, "-quality", "85", path)
        if exif_orientation is not None:
            data = read_file(path)
            payload = b"Exif\x00\x00" + tiff_with_orientation(exif_orientation)
            app1 = b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload
            with open(path, "wb") as f:
                f.write(data[:2] + app1 + data[2:])
        return path

    def test_transcoding_rebuilds_the_exact_jpeg(self):
        jpeg = self.make_jpeg(exif_orientation=6)
        out, stderr = self.encode(jpeg)
        self.assertIn("Note: Implicit-default for JPEG is lossless-transcoding. To silence this "
                      "message, set --lossless_jpeg=(1|0).\n", stderr)
        self.assertIn("Encoding [JPEG, lossless transcode, effort: 7]\n", stderr)
        self.assertRegex(stderr, r"Compressed to \d+ bytes including container \n")
        self.assertNotIn("bpp", stderr)
        rebuilt = self.path("rebuilt.jpg")
        self.assertSucceeds(run([program("zellenc_probe"), "jpeg", out, rebuilt]))
        self.assertEqual(read_file(rebuilt), read_file(jpeg))
        self.assertIn("jbrd", [b["type"] for b in self.info(out)["boxes"]])

        _, stderr = self.encode(jpeg, "--lossless_jpeg=1", "-q", "100", out="q100.jxl")
        self.assertNotIn("Note: Implicit-default", stderr)
        self.assertIn("lossless transcode", stderr)

    def test_without_reconstruction_data_there_is_nothing_to_rebuild(self):
        for options in (["--allow_jpeg_reconstruction=0", "-x", "strip=exif"], ["--container=0"]):
            with self.subTest(options):
                out, _ = self.encode(self.make_jpeg(), *options)
                info = self.info(out)
                self.assertNotIn("jbrd", [b["type"] for b in info["boxes"]])
                self.assertFalse(info["container"])
                self.assertNotEqual(run([program("zellenc_probe"), "jpeg", out,
                                         self.path("r.jpg")]).returncode, 0)

    def test_no_repetitions_of_a_transcode_is_not_an_error(self):
        result = self.zellenc(self.make_jpeg(), self.path("o.jxl"), "--num_reps", "0")
        self.assertSucceeds(result)
        self.assertIn(b"Compressed to 0 bytes including container \n", result.stderr)

    def test_decoding_to_pixels_on_request(self):
        out, stderr = self.encode(self.make_jpeg(exif_orientation=6), "--lossless_jpeg=0", "-d",
                                  "1")
        self.assertIn("Encoding [VarDCT, d1.000, effort: 7]", stderr)
        self.assertRegex(stderr, r"\(\d+\.\d{3} bpp\)\.\n")
        info = self.info(out)
        self.assertEqual((info["xsize"], info["ysize"]), (40, 24))
        self.assertEqual(info["orientation"], 6)  # picked up from the Exif blob
        self.assertIn("Exif", [b["type"] for b in info["boxes"]])

    def test_lossy_targets_need_pixel_mode(self):
        jpeg = self.make_jpeg()
        self.assertFails(self.zellenc(jpeg, self.path("o.jxl"), "-d", "1"),
                         "Must not set non-zero distance in combination with --lossless_jpeg=1, "
                         "which is set by default.\n")
        self.assertFails(self.zellenc(jpeg, self.path("o.jxl"), "-q", "90"),
                         "Must not set quality below 100 in combination with --lossless_jpeg=1, "
                         "which is set by default.\n")
        self.assertFails(self.zellenc(jpeg, self.path("o.jxl"), "-x", "strip=exif"),
                         "Cannot strip exif metadata, try setting --allow_jpeg_reconstruction=0. "
                         "Note that with that setting byte exact reconstruction of the JPEG file "
                         "won't be possible.\n")
        self.encode(jpeg, "-x", "strip=jumbf")

    def test_lf_smoothing_needs_a_newer_library(self):
        version = subprocess.run([program("zellenc"), "--version"], capture_output=True).stdout
        jpeg = self.make_jpeg()
        result = self.zellenc(jpeg, self.path("o.jxl"), "--jpeg_reconstruction_lfs", "1")
        if b"v0.11." in version or b"v0.12." in version:
            self.assertFails(result, "--jpeg_reconstruction_lfs is not supported with libjxl 0.")
        else:
            self.assertSucceeds(result)
        self.encode(jpeg, "--jpeg_reconstruction_lfs", "-1")


class StreamingTest(ZellencTestCase):

    def test_streaming_input_matches_the_whole_file_read(self):
        cases = [("rgb8.ppm", ppm(noise((90, 70, 3)))),
                 ("gray16.pgm", ppm(noise((40, 50), 65535), 65535)),
                 ("gray10.pgm", ppm(noise((30, 20), 1023), 1023)),
                 ("rgb.pam", pam(noise((20, 30, 3)), b"RGB"))]
        for name, data in cases:
            with self.subTest(name):
                src = self.write(name, data)
                plain, _ = self.encode(src, "-d", "0", out=name + ".plain.jxl")
                streamed, stderr = self.encode(src, "-d", "0", "--streaming_input",
                                               out=name + ".stream.jxl")
                self.assertNotIn("Read ", stderr)
                self.assertNotIn("Warning", stderr)
                a, _ = self.pixels(plain)
                b, _ = self.pixels(streamed)
                np.testing.assert_array_equal(a, b)

    def test_streaming_input_falls_back_for_other_formats(self):
        rgba = noise((5, 6, 4))
        for name, data in [("a.png", png_bytes(6, 5, [r.tobytes() for r in rgba], 6)),
                           ("a.pam", pam(rgba, b"RGB_ALPHA"))]:
            out, stderr = self.encode(self.write(name, data), "-d", "0", "--streaming_input",
                                      out=name + ".jxl")
            self.assertIn("Warning PPM/PGM streaming decoding failed, trying non-streaming mode.\n",
                          stderr)
            np.testing.assert_array_equal(self.pixels(out)[0][0], rgba)

    def test_streaming_output_writes_the_same_bytes(self):
        src = self.write("n.ppm", ppm(noise((300, 260, 3))))
        plain, _ = self.encode(src, "-d", "0", "-e", "1", out="plain.jxl")
        expected = read_file(plain)
        self.assertGreater(len(expected), 65536)
        for options in (["--streaming_output"], ["--streaming_output", "--num_reps", "3"],
                        ["--streaming_output", "--streaming_input"],
                        ["--streaming_output", "--output_mode", "0"],
                        ["--streaming_output", "--output_mode", "2"]):
            with self.subTest(options):
                out, stderr = self.encode(src, "-d", "0", "-e", "1", *options, out="s.jxl")
                self.assertIn("Compressed to %.1f kB " % (os.path.getsize(out) * 0.001), stderr)
                if "--streaming_input" in options:  # chunked frames may code a little differently
                    np.testing.assert_array_equal(self.pixels(out)[0], self.pixels(plain)[0])
                else:
                    self.assertEqual(read_file(out), expected)

    def test_output_that_cannot_seek(self):
        src = self.write("n.ppm", ppm(noise((200, 180, 3))))
        plain, _ = self.encode(src, "-d", "0", "-e", "1", out="plain.jxl")
        expected = read_file(plain)
        for options in (["--streaming_output"], ["--streaming_output", "--num_reps", "3"],
                        ["--num_reps", "2"], ["--streaming_output", "--output_mode", "2"]):
            with self.subTest(options):
                # A pipe: the encoder gets no seek and only one repetition reaches the output.
                result = self.zellenc(src, "-", "-d", "0", "-e", "1", *options)
                self.assertSucceeds(result)
                self.assertEqual(result.stdout, expected)
        result = self.zellenc(src, "-", "-d", "0", "--streaming_output", "--output_mode", "1")
        self.assertFails(result, "--output_mode=1 needs an output that can seek")

    def test_standard_output_redirected_into_a_file(self):
        src = self.write("n.ppm", ppm(noise((200, 180, 3))))
        plain, _ = self.encode(src, "-d", "0", "-e", "1", out="plain.jxl")
        expected = read_file(plain)
        # Appending (seeks do not move writes) and starting behind earlier bytes (seeks are
        # relative to where the output began): the file must hold the prefix, then the encode.
        for mode in ("ab", "wb"):
            with self.subTest(mode):
                target = self.path("redirected.bin")
                with open(target, "wb") as f:
                    f.write(b"prefix")
                with open(target, mode) as f:
                    if mode == "wb":
                        f.write(b"prefix")
                        f.flush()
                    result = subprocess.run([program("zellenc"), src, "-", "-d", "0", "-e", "1",
                                             "--streaming_output", "--num_reps", "2"],
                                            stdout=f, stderr=subprocess.PIPE)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                self.assertEqual(read_file(target), b"prefix" + expected)

    def test_unopenable_output(self):
        src = self.write("n.ppm", ppm(noise((8, 8, 3))))
        target = self.path("no/such/dir/o.jxl")
        self.assertFails(self.zellenc(src, target), "Could not open %s for writing\nError: " % target,
                         "Could not write jxl file.\n")
        self.assertFails(self.zellenc(src, target, "--streaming_output"),
                         "Could not open %s for writing\nError: " % target)

    def test_write_errors_fail_the_run(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        # The large file fails in fwrite; the small one fits stdio's buffer, so only the close
        # can notice.
        large = self.write("n.ppm", ppm(noise((200, 200, 3))))
        small = self.write("s.ppm", ppm(noise((4, 4, 3))))
        for src in (large, small):
            for options in ([], ["--streaming_output"], ["--streaming_output", "--streaming_input"]):
                with self.subTest(src=src, options=options):
                    result = self.zellenc(src, "/dev/full", "-d", "0", *options)
                    self.assertFails(result, "Could not write jxl file.\n")

    def test_failed_encode_leaves_no_output_file(self):
        src = self.write("f.png", apng([noise((4, 4, 4)) for _ in range(3)], [10, 10, 10]))
        for options in ([], ["--streaming_output"]):
            with self.subTest(options):
                target = self.path("o.jxl")
                self.assertFails(self.zellenc(src, target, "--premultiply", "2", *options),
                                 "EncodeImageJXL() failed.\n")
                self.assertFalse(os.path.exists(target))

    def test_disabled_output_encodes_and_discards(self):
        src = self.write("n.ppm", ppm(noise((20, 20, 3))))
        for options in (["--disable_output"], ["--streaming_output", "--disable_output"]):
            result = self.zellenc(src, *options)
            self.assertSucceeds(result)
            self.assertIn(b"Compressed to ", result.stderr)
        result = self.zellenc(src, self.path("o.jxl"), "--disable_output")
        self.assertIn(b"Encoding will be performed, but the result will be discarded.\n",
                      result.stderr)
        self.assertFalse(os.path.exists(self.path("o.jxl")))


class OptionRulesTest(ZellencTestCase):

    def test_each_violated_rule_prints_its_message(self):
        png = self.write("a.png", png_bytes(4, 4, [bytes(12)] * 4, 2))
        frames = self.write("f.png", apng([noise((4, 4, 4)) for _ in range(3)], [10, 10, 10]))
        cases = [
            (["--effort", "11"], "Invalid flag value for --effort: Valid range is {1, 2, ..., 10}.\n"),
            (["--effort", "0"], "Invalid flag value for --effort: Valid range is {1, 2, ..., 10}.\n"),
            (["--effort", "12", "--allow_expert_options"],
             "Invalid flag value for --effort: Valid range is {1, 2, ..., 11}.\n"),
            (["--brotli_effort", "12"],
             "Invalid flag value for --brotli_effort: Valid range is {-1, 0, 1, ..., 11}.\n"),
            (["--buffering", "4"], "Invalid flag value for --buffering: Valid values are -1, 0, 1, 2, 3.\n"),
            (["--epf", "4"], "Invalid flag value for --epf: Valid range is {-1, 0, 1, 2, 3}.\n"),
            (["--faster_decoding", "5"],
             "Invalid flag value for --faster_decoding: Valid range is {0, 1, 2, 3, 4}.\n"),
            (["--resampling", "3"], "Invalid flag value for --resampling: Valid values are {-1, 1, 2, 4, 8}.\n"),
            (["--ec_resampling", "0"],
             "Invalid flag value for --ec_resampling: Valid values are {-1, 1, 2, 4, 8}.\n"),
            (["--already_downsampled"], "Invalid flag combination. Setting --already_downsampled "
             "requires setting --resampling to 2, 4 or 8.\n"),
            (["--already_downsampled", "--resampling", "1"], "requires setting --resampling to 2, 4 or 8.\n"),
            (["--center_x", "1"], "Invalid flag combination. Setting --center_x or --center_y "
             "requires setting --group_order=1.\n"),
            (["--center_y", "-2", "--group_order", "1"],
             "Invalid flag value for --center_y: Valid values are: -1 or [0 .. ysize).\n"),
            (["--progressive_dc", "3"], "Invalid flag value for --progressive_dc: Valid range is {-1, 0, 1, 2}.\n"),
            (["-g", "4"], "Invalid flag value for --modular_group_size: Valid range is {-1, 0, 1, 2, 3}.\n"),
            (["-P", "16"], "Invalid flag value for --modular_predictor: Valid range is {-1, 0, 1, ..., 15}.\n"),
            (["-C", "42"], "Invalid flag value for --modular_colorspace: Valid range is {-1, 0, 1, ..., 41}.\n"),
            (["-I", "101"], "Invalid flag value for --modular_ma_tree_learning_percent: Valid range is [-1, 100].\n"),
            (["-E", "12"], "Invalid flag value for --modular_nb_prev_channels: Valid range is {-1, 0, 1, ..., 11}.\n"),
            (["--modular_palette_colors", "-2"],
             "Invalid flag value for --modular_palette_colors: Valid values are: -1 or non-negative.\n"),
            (["-X", "150"], "Invalid flag value for --modular_channel_colors_global_percent: Valid range is [-1, 100].\n"),
            (["-Y", "-2"], "Invalid flag value for --modular_channel_colors_group_percent: Valid range is [-1, 100].\n"),
            (["--num_threads", "-2"], "Invalid flag value for --num_threads: must be -1, 0 or positive.\n"),
            (["--num_threads", "100000"],
             "Invalid flag value for --num_threads: at most 1024 worker threads.\n"),
            (["--strip_alpha", "3"], "Invalid --strip_alpha. Must be -1, 0, 1, or 2.\n"),
            (["--frame_indexing", "0010"],
             "Invalid --frame_indexing. If the first character is '0', all must be '0'.\n"),
            (["--frame_indexing", "1x"], "Invalid --frame_indexing. Must match the pattern '^(0*|1[01]*)$'.\n"),
            (["--frame_indexing", "x"], "Invalid --frame_indexing. Must match the pattern '^(0*|1[01]*)$'.\n"),
            (["-d", "1", "-q", "90"], "Must not set both --distance and --quality.\n"),
            (["-d", "0", "-q", "100"], "Must not set both --distance and --quality.\n"),
            (["--output_mode", "3"], "Invalid flag value for --output_mode: Valid values are -1, 0, 1, 2.\n"),
            (["--premultiply", "2"], None),  # no alpha: never examined
        ]
        for options, message in cases:
            with self.subTest(options):
                result = self.zellenc(png, self.path("o.jxl"), *options)
                if message is None:
                    self.assertSucceeds(result)
                else:
                    self.assertFails(result, message)
                    self.assertEqual(result.stderr.decode().count(message), 1)
        for options in (["--center_x", "0", "--progressive"], ["--effort", "11", "--allow_expert_options"],
                        ["--num_threads", "0"], ["--resampling", "2", "--already_downsampled"]):
            with self.subTest(options):
                self.assertSucceeds(self.zellenc(png, self.path("o.jxl"), *options))
        self.assertFails(self.zellenc(frames, self.path("o.jxl"), "--premultiply", "2"),
                         "premultiply must be one of: -1, 0, 1.\n", "EncodeImageJXL() failed.\n")

    def test_value_parsers_reject_the_command_line(self):
        png = self.write("a.png", png_bytes(2, 2, [bytes(6)] * 2, 2))
        cases = [
            (["--group_order=2"], "Invalid flag, 2 must be 0 or 1\nError parsing flag --group_order=2\n"),
            (["--modular=yes"], "Invalid flag, yes must be 0 or 1\n"),
            (["--center_x=12px"], "Unable to interpret as signed integer: 12px.\n"),
            (["-d", "x"], "Unable to interpret as float: x.\n"),
            (["--intensity_target=0"], "Error parsing flag --intensity_target=0\n"),
            (["--photon_noise_iso=-1"], "Error parsing flag --photon_noise_iso=-1\n"),
            (["-x", "exif"], "Expected argument as 'key=value' but received 'exif'\n"),
            (["-x", "icc_pathname=" + self.path("missing.icc")], "Error parsing flag -x\n"),
            (["--bogus"], "Unknown argument: --bogus\n"),
        ]
        for options, message in cases:
            with self.subTest(options):
                result = self.zellenc(png, self.path("o.jxl"), *options)
                self.assertFails(result, message, "Use '%s -h' for more information\n"
                                 % program("zellenc"))
        self.assertFails(self.zellenc(png), "No output file specified and --disable_output "
                         "flag not passed.\n")

    def test_progressive_lossy_palette_warns_once(self):
        png = self.write("a.png", png_bytes(8, 8, [bytes(24)] * 8, 2))
        _, stderr = self.encode(png, "--modular_lossy_palette", "--progressive", "-m", "1")
        self.assertEqual(stderr.count("WARNING: --modular_lossy_palette is ignored in progressive "
                                      "mode.\n"), 1)


class CommandLineTest(ZellencTestCase):

    def test_lone_dash_reads_stdin_and_writes_stdout(self):
        data = ppm(noise((20, 30, 3)))
        src = self.write("a.ppm", data)
        expected, _ = self.encode(src, "-d", "0")
        result = self.zellenc("-", "-", "-d", "0", stdin=data)
        self.assertSucceeds(result)
        self.assertEqual(result.stdout, read_file(expected))
        self.assertNotIn(b"Compressed", result.stdout)  # messages stay on stderr

    def test_help_levels(self):
        def help_text(*verbosity):
            result = self.zellenc("-h", *verbosity)
            self.assertSucceeds(result)
            return result.stdout.decode()

        basic = help_text()
        self.assertTrue(basic.startswith("Usage: %s INPUT OUTPUT [OPTIONS...]\n" % program("zellenc")))
        self.assertIn(" INPUT\n    the input can be JXL, PPM, PNM, PFM, PAM, PGX, PNG, APNG, GIF, JPEG\n",
                      basic)
        self.assertIn(" -d DISTANCE, --distance=DISTANCE\n", basic)
        self.assertIn(" --buffering=-1..3\n", basic)
        self.assertIn(" --jpeg_reconstruction_lfs=-1|0|1\n", basic)
        self.assertNotIn("--alpha_distance", basic)
        self.assertTrue(basic.endswith("Add -v (up to a total of 4 times) to see more options.\n"))
        two = help_text("-v", "-v")
        self.assertIn(" --allow_jpeg_reconstruction=0|1\n    Disable/enable storing JPEG "
                      "reconstruction metadata with lossless JPEG transcoding, \n    default = 1.", two)
        self.assertIn(" -x key=value, --dec-hints=key=value\n", two)
        self.assertNotIn("--num_reps", two)
        self.assertNotIn("--disable_perceptual_optimizations", help_text("-v", "-v", "-v"))
        four = help_text("-v", "-v", "-v", "-v")
        self.assertIn(" --disable_perceptual_optimizations\n", four)
        self.assertIn("0 = buffer output internally./n", four)
        self.assertTrue(four.endswith("All options are shown above.\n"))

    def test_version_and_banner(self):
        result = self.zellenc("--version")
        self.assertSucceeds(result)
        self.assertRegex(result.stdout.decode(), r"^zellenc v\d+\.\d+\.\d+ \[.*\] \{.*\}\n$")
        quiet = self.zellenc(self.write("a.ppm", ppm(noise((4, 4, 3)))), self.path("o.jxl"), "--quiet")
        self.assertSucceeds(quiet)
        self.assertEqual(quiet.stderr, b"")

    def test_report_lines(self):
        small = self.write("s.ppm", ppm(noise((10, 10, 3))))
        _, stderr = self.encode(small, "-d", "0", "-v")
        self.assertIn("Read 10x10 image, %d bytes, " % os.path.getsize(small), stderr)
        self.assertRegex(stderr, r"Compressed to (\d+) bytes \((\d+\.\d{3}) bpp\)\.\n")
        self.assertRegex(stderr, r"10 x 10, [\d.]+ MP/s.*, \d+ threads\.\n")
        _, stderr = self.encode(small, "-d", "0", "--num_reps", "3", "--num_threads", "0")
        self.assertRegex(stderr, r", 3 reps, 0 threads\.\n")
        big = self.write("b.ppm", ppm(noise((200, 200, 3))))
        out, stderr = self.encode(big, "-d", "0", "-e", "1")
        self.assertIn("Compressed to %.1f kB (" % (os.path.getsize(out) * 0.001), stderr)

    def test_no_repetitions_writes_an_empty_file(self):
        src = self.write("a.ppm", ppm(noise((4, 4, 3))))
        result = self.zellenc(src, self.path("o.jxl"), "--num_reps", "0")
        self.assertFails(result, "Compressed to 0 bytes ", "JPEGXL_TOOLS_CHECK: stats.Print(num_worker_threads)\n")
        self.assertEqual(os.path.getsize(self.path("o.jxl")), 0)
        self.assertSucceeds(self.zellenc(src, self.path("o.jxl"), "--num_reps", "0", "--quiet"))


class MetadataAndHintsTest(ZellencTestCase):

    def box_types(self, path):
        return [b["type"] for b in self.info(path)["boxes"]]

    def test_metadata_hints_make_boxes_and_orientation(self):
        src = self.write("a.ppm", ppm(noise((6, 6, 3))))
        exif = self.write("e.bin", tiff_with_orientation(6))
        xmp = self.write("x.xmp", b"<x:xmpmeta xmlns:x='adobe:ns:meta/'/>")
        out, stderr = self.encode(src, "-x", "exif=" + exif, "-x", "xmp=" + xmp,
                                  "--container", "1")
        self.assertIn("Encoding [Container | VarDCT, d1.000, effort: 7 | 26-byte Exif | "
                      "37-byte XMP]\n", stderr)
        self.assertIn("including container (", stderr)
        info = self.info(out)
        self.assertEqual(info["orientation"], 6)
        boxes = {b["type"]: b for b in info["boxes"]}
        self.assertEqual(bytes.fromhex(boxes["Exif"]["hex"]), b"\0\0\0\0" + tiff_with_orientation(6))
        self.assertEqual(bytes.fromhex(boxes["xml "]["hex"]), read_file(xmp))

        out, stderr = self.encode(src, "-x", "xmp=" + xmp, "--container=0", "-v", out="c0.jxl")
        self.assertIn("Stripping all metadata due to explicit container=0\n", stderr)
        self.assertNotIn("xml ", self.box_types(out))
        self.assertFalse(self.info(out)["container"])

    def test_metadata_file_from_standard_input(self):
        src = self.write("a.ppm", ppm(noise((6, 6, 3))))
        result = self.zellenc(src, self.path("o.jxl"), "-x", "exif=-", stdin=tiff_with_orientation(3))
        self.assertSucceeds(result)
        info = self.info(self.path("o.jxl"))
        self.assertEqual(info["orientation"], 3)
        self.assertIn("Exif", [b["type"] for b in info["boxes"]])

    def test_color_space_hint(self):
        src = self.write("a.ppm", ppm(noise((6, 6, 3))))
        out, _ = self.encode(src, "-d", "0", "-x", "color_space=RGB_D65_202_Rel_PeQ")
        color = self.info(out)["color"]
        self.assertEqual((color["primaries"], color["transfer"], color["intent"]), (9, 16, 1))
        self.assertFails(self.zellenc(src, self.path("o.jxl"), "-x", "color_space=Gra_D65_Rel_SRG"),
                         "Getting pixel data failed.\n")

    def test_frame_index_box(self):
        src = self.write("f.png", apng([noise((4, 4, 4)) for _ in range(3)], [10, 10, 10]))
        # This encoder writes the index box only inside the container; it indexes every frame.
        out, _ = self.encode(src, "-d", "0", "--frame_indexing", "101", "--container", "1")
        self.assertIn("jxli", self.box_types(out))
        out, _ = self.encode(src, "-d", "0", out="plain.jxl")
        self.assertNotIn("jxli", self.box_types(out))

    def test_strip_alpha(self):
        opaque = noise((5, 5, 4))
        opaque[..., 3] = 255
        translucent = opaque.copy()
        translucent[2, 2, 3] = 7
        cases = [(opaque, "1", 0), (translucent, "1", 0), (opaque, "2", 0), (translucent, "2", 8),
                 (opaque, "0", 8), (opaque, "-1", 8)]
        for image, mode, alpha_bits in cases:
            with self.subTest(mode=mode, opaque=image is opaque):
                src = self.write("a.png", png_bytes(5, 5, [r.tobytes() for r in image], 6))
                out, _ = self.encode(src, "-d", "0", "--strip_alpha", mode)
                decoded, info = self.pixels(out)
                self.assertEqual(info["alpha_bits"], alpha_bits)
                np.testing.assert_array_equal(decoded[0], image if alpha_bits else image[..., :3])


if __name__ == "__main__":
    unittest.main()
