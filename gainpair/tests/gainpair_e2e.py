"""End-to-end tests of gainpair.

Raw HDR and SDR buffers are made here with numpy (gradients of known values); SDR and gain-map
JPEGs with ImageMagick. Encoded files are judged independently where a tool can: exiftool for
the MPF structure and Exif, ImageMagick for the SDR base, numpy for decoded pixels. libultrahdr
2.0.2 stores the gain-map metadata as an ISO 21496-1 block and writes no hdrgm XMP, so the
metadata is read back by our own probe and by decoding."""

import hashlib
import os
import re
import struct
import unittest

import numpy as np

import lumra_test as lt

W, H = 64, 48
FAILED = 255  # main returns -1


def p010(w, h, full_range=False):
    """A luma ramp left to right and a chroma ramp top to bottom, 10-bit values << 6."""
    y, x = np.mgrid[0:h, 0:w]
    low, high = (0, 1023) if full_range else (64, 940)
    luma = (low + x * (high - low) // max(w - 1, 1)).astype(np.uint16)
    cy = np.mgrid[0:h // 2, 0:w // 2][0]
    cb = (448 + cy * 128 // max(h // 2 - 1, 1)).astype(np.uint16)
    cr = (576 - cy * 128 // max(h // 2 - 1, 1)).astype(np.uint16)
    chroma = np.stack([cb, cr], axis=-1)
    return (luma << 6).astype("<u2").tobytes() + (chroma << 6).astype("<u2").tobytes()


def rgba1010102_pixels(w, h):
    y, x = np.mgrid[0:h, 0:w]
    r = (x * 1023 // (w - 1)).astype(np.uint32)
    g = (y * 1023 // (h - 1)).astype(np.uint32)
    b = np.full_like(r, 300)
    return np.stack([r, g, b], axis=-1)


def rgba1010102(w, h):
    p = rgba1010102_pixels(w, h)
    words = p[..., 0] | (p[..., 1] << 10) | (p[..., 2] << 20) | (3 << 30)
    return words.astype("<u4").tobytes()


def rgba_f16(w, h):
    y, x = np.mgrid[0:h, 0:w]
    r = x / (w - 1) * 4.0
    g = y / (h - 1)
    b = np.full(r.shape, 0.25)
    return np.stack([r, g, b, np.ones(r.shape)], axis=-1).astype("<f2").tobytes()


def yuv420(w, h):
    y, x = np.mgrid[0:h, 0:w]
    luma = (x * 255 // (w - 1)).astype(np.uint8)
    u = np.full((h // 2, w // 2), 120, np.uint8)
    v = np.full((h // 2, w // 2), 136, np.uint8)
    return luma.tobytes() + u.tobytes() + v.tobytes()


def rgba8888(w, h):
    y, x = np.mgrid[0:h, 0:w]
    r = (x * 255 // (w - 1)).astype(np.uint8)
    g = (y * 255 // (h - 1)).astype(np.uint8)
    return np.stack([r, g, np.full_like(r, 70), np.full_like(r, 255)], axis=-1).tobytes()


def exif_blob(make):
    """A little-endian TIFF Exif block with one Make entry, behind the "Exif\\0\\0" identifier."""
    text = make.encode() + b"\0"
    ifd = struct.pack("<H", 1) + struct.pack("<HHII", 0x010F, 2, len(text), 8 + 2 + 12 + 4)
    return b"Exif\0\0" + b"II*\0" + struct.pack("<I", 8) + ifd + struct.pack("<I", 0) + text


def text(data):
    return data.decode(errors="replace")


def psnr10(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return float("inf") if mse == 0 else 10 * np.log10(1023.0 ** 2 / mse)


class GainpairCase(lt.ProgramTestCase):
    def write(self, name, data):
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def gainpair(self, *args, cwd=None):
        return self.run_program("gainpair", *args, cwd=cwd)

    def fails(self, result, *stderr_lines):
        self.assertFailsCleanly(result, FAILED)
        for line in stderr_lines:
            self.assertIn(line, text(result.stderr))

    def encode_hdr(self, name="hdr.jpg", *extra):
        raw = self.write("hdr.raw", rgba1010102(W, H))
        out = self.path(name)
        result = self.gainpair("-m", 0, "-p", raw, "-w", W, "-h", H, "-z", out, *extra)
        self.assertSucceeds(result)
        return out


class CommandLineTest(GainpairCase):
    def test_usage_heading_and_status(self):
        result = self.gainpair()
        self.assertFailsCleanly(result, FAILED)
        lines = text(result.stderr).split("\n")
        self.assertEqual(lines[0], "")
        self.assertRegex(lines[1], r"^## .*\. lib version: v2\.0\.2 $")
        self.assertEqual(lines[2], "Usage : %s " % lt.program("gainpair"))
        self.assertEqual(lines[3], "    -m    mode of operation. [0:encode, 1:decode] ")
        self.assertIn("    -h    input file height, required for encoding scenarios 0, 1, 2, 3. ", lines)
        self.assertEqual(lines[-3:], ["    gainpair -m 1 -j vemlor_1920x1080_hdr.jpg -o 1 -O 5", "", ""])
        self.assertEqual(result.stdout, b"")

    def test_bad_command_lines(self):
        raw = self.write("hdr.raw", rgba1010102(W, H))
        usage = "## encoder options : "
        cases = [
            # (words, stderr fragment, usage follows)
            (["file.raw"], "invalid option file.raw\n", True),
            (["-"], "invalid option -\n", True),
            (["-m", "0", "-Z", "1"], "unsupported option -Z\n", True),
            (["-m", "0", "-w"], "option -w requires an argument\n", True),
            (["-:"], "", True),
            (["-p", raw, "-w", W, "-h", H], "did not receive valid mode of operation -1\n", True),
            (["-m", "2"], "did not receive valid mode of operation 2\n", True),
            (["-m", "x"], "did not receive valid mode of operation 0\n", False),  # atoi: 0, encode
            (["-m", "0", "-p", raw, "-h", H], "did not receive valid image width for encoding. width :  0\n", False),
            (["-m", "0", "-p", raw, "-w", "abc", "-h", H], "did not receive valid image width for encoding. width :  0\n", False),
            (["-m", "0", "-p", raw, "-w", W, "-h", "-4"], "did not receive valid image height for encoding. height :  -4\n", False),
            (["-m", "0", "-w", W, "-h", H, "-i", raw, "-g", raw], "did not receive raw resources for encoding.\n", False),
            (["-m", "1", "-P"], "did not receive resources for decoding \n", False),
        ]
        for words, fragment, with_usage in cases:
            with self.subTest(words=words):
                result = self.gainpair(*words)
                self.assertFailsCleanly(result, FAILED)
                stderr = text(result.stderr)
                if words[:2] == ["-m", "x"]:
                    self.assertIn("did not receive valid image width", stderr)
                    continue
                self.assertTrue(stderr.startswith(fragment), stderr[:200])
                self.assertEqual(usage in stderr, with_usage)

    def test_value_beginning_with_a_dash_and_word_tails(self):
        self.write("hdr.raw", rgba1010102(W, H))
        # -pXYZ is -p; "-z -m" makes "-m" the output name.
        result = self.gainpair("-m", 0, "-pXYZ", "hdr.raw", "-w", W, "-h", H, "-z", "-m", cwd=self.tmp)
        self.assertSucceeds(result)
        self.assertTrue(os.path.getsize(self.path("-m")) > 0)

    def test_decode_ignores_encoder_options_and_probe_needs_decode_mode(self):
        out = self.encode_hdr()
        result = self.gainpair("-m", 1, "-j", out, "-w", 7, "-a", 9, "-x", "missing.exif",
                               "-z", self.path("d.raw"))
        self.assertSucceeds(result)
        self.assertEqual(os.path.getsize(self.path("d.raw")), W * H * 4)
        # -P in encode mode changes nothing.
        result = self.gainpair("-m", 0, "-p", self.path("hdr.raw"), "-w", W, "-h", H, "-P",
                               "-z", self.path("p.jpg"))
        self.assertSucceeds(result)
        self.assertEqual(result.stdout, b"")


class EncodeDecodeTest(GainpairCase):
    def test_p010_encode_is_an_mpf_pair_and_decodes_in_every_output_format(self):
        raw = self.write("hdr.yuv", p010(W, H))
        out = self.path("p010.jpg")
        result = self.gainpair("-m", 0, "-p", raw, "-a", 0, "-w", W, "-h", H, "-e", 1, "-z", out)
        self.assertSucceeds(result)
        lines = text(result.stdout).splitlines()
        self.assertEqual(len(lines), 2, lines)
        number = r"[0-9.e+-]+"
        self.assertRegex(lines[0], r"^psnr rgb: \t%s \t %s \t %s$" % ((number,) * 3))
        self.assertRegex(lines[1], r"^psnr yuv: \t%s \t %s \t %s$" % ((number,) * 3))
        self.assertGreater(min(float(v) for v in lines[0].split("\t")[1:]), 35)

        # exiftool sees an MPF file of two JPEG images; ImageMagick decodes the SDR base.
        info = text(lt.run(["exiftool", "-s", "-a", "-G1", "-NumberOfImages", "-MPImageType",
                            "-MPImageFormat", out]).stdout)
        self.assertRegex(info, r"NumberOfImages\s*: 2")
        self.assertEqual(info.count("MPImageFormat"), 2)
        self.assertEqual(lt.magick("identify", "-format", "%m %w %h", out).decode(), "JPEG %d %d" % (W, H))

        probe = self.gainpair("-m", 1, "-j", out, "-P", cwd=self.tmp)
        self.assertSucceeds(probe)
        lines = text(probe.stdout).split("\n")
        self.assertEqual(lines[:2], ["Ultra HDR Image: Yes ", "GainMap Metadata: "])
        keys = [line.split(" ")[0] for line in lines[2:-1]]
        self.assertEqual(keys, ["--maxContentBoost", "--minContentBoost", "--gamma", "--offsetSdr",
                                "--offsetHdr", "--hdrCapacityMin", "--hdrCapacityMax",
                                "--useBaseColorSpace"])
        self.assertFalse(os.path.exists(self.path("outrgb.raw")))  # the probe writes nothing

        for options, size in ((["-o", 1, "-O", 5], 4), (["-o", 0, "-O", 4], 8), (["-o", 3, "-O", 3], 4)):
            with self.subTest(options=options):
                decoded = self.path("out-%s.raw" % options[-1])
                self.assertSucceeds(self.gainpair("-m", 1, "-j", out, *options, "-z", decoded))
                self.assertEqual(os.path.getsize(decoded), W * H * size)
        # The default output name in decode mode.
        self.assertSucceeds(self.gainpair("-m", 1, "-j", out, cwd=self.tmp))
        self.assertEqual(os.path.getsize(self.path("outrgb.raw")), W * H * 4)

    def test_decode_of_our_output_reproduces_the_input(self):
        out = self.encode_hdr("hdr.jpg", "-q", 98, "-Q", 98)
        decoded = self.path("back.raw")
        self.assertSucceeds(self.gainpair("-m", 1, "-j", out, "-o", 1, "-O", 5, "-z", decoded))
        words = np.fromfile(decoded, dtype="<u4").reshape(H, W)
        back = np.stack([words & 0x3FF, (words >> 10) & 0x3FF, (words >> 20) & 0x3FF], axis=-1)
        self.assertGreater(psnr10(back, rgba1010102_pixels(W, H)), 35)

    def test_psnr_choices_by_input_and_output_format(self):
        hdr = self.write("hdr.yuv", p010(W, H))
        sdr420 = self.write("sdr.yuv", yuv420(W, H))
        sdr8888 = self.write("sdr.raw", rgba8888(W, H))
        half = self.write("hdr.f16", rgba_f16(W, H))
        big_base, gain_map = self.path("big.jpg"), self.path("gm.jpg")
        lt.magick("-size", "%dx%d" % (2 * W, 2 * H), "gradient:#203040-#e0c0a0", "-quality", 95, big_base)
        lt.magick("-size", "%dx%d" % (W, H), "xc:gray", "-quality", 95, gain_map)
        metadata = self.write("m.cfg", b"--maxContentBoost 4\n--minContentBoost 1\n--gamma 1\n--offsetSdr 0\n"
                                       b"--offsetHdr 0\n--hdrCapacityMin 1\n--hdrCapacityMax 4\n--useBaseColorSpace 1\n")
        base = ["-m", 0, "-w", W, "-h", H, "-e", 1, "-z", self.path("o.jpg")]
        cases = [
            (["-p", hdr, "-a", 0, "-y", sdr420, "-b", 1, "-o", 3, "-O", 3], ["psnr rgb", "psnr yuv"], ""),
            (["-p", hdr, "-a", 0, "-y", sdr8888, "-b", 3, "-o", 3, "-O", 3], ["psnr rgb"], ""),
            (["-p", self.write("hdr.raw", rgba1010102(W, H))], ["psnr rgb"], ""),
            (["-p", half, "-a", 4, "-t", 0, "-o", 0, "-O", 4], [], "failed to compute psnr \n"),
            (["-p", hdr, "-a", 0, "-O", 4, "-o", 0], [], "failed to compute psnr \n"),
            # A base JPEG with its gain map beside the raw HDR input: the result has the JPEG's
            # size, which the input buffer does not have, so there is nothing to compare.
            (["-p", self.write("hdr.raw", rgba1010102(W, H)), "-i", big_base, "-g", gain_map,
              "-f", metadata], [],
             "cannot compute psnr: the decoded image is %d x %d, the input %d x %d\n" % (2 * W, 2 * H, W, H)),
        ]
        for options, kinds, stderr in cases:
            with self.subTest(options=options):
                result = self.gainpair(*base, *options)
                self.assertSucceeds(result)
                got = [line.split(":")[0] for line in text(result.stdout).splitlines()]
                self.assertEqual(got, kinds)
                self.assertEqual(text(result.stderr), stderr)

    def test_metadata_the_decoder_would_refuse_is_never_written(self):
        # From raw inputs the library computes part of the metadata itself without checking it
        # against the options; the result is read back before anything is written.
        hdr = self.write("hdr.yuv", p010(W, H))
        sdr = self.write("sdr.raw", rgba8888(W, H))
        cases = [
            # The computed maximum depends on the library's arithmetic, the rest is fixed.
            (["-y", sdr, "-k", 100], r"content boost max \d+(\.\d+)? is below content boost min 100"),
            (["-G", 1e-30, "-e", 1, "-O", 5], r"gamma 0 is not above 0"),
            (["-L", 203], r"hdr capacity max 1 is not above hdr capacity min 1"),
            (["-y", sdr, "-L", 203], r"hdr capacity max 1 is not above hdr capacity min 1"),
        ]
        out = self.path("refused.jpg")
        for options, rule in cases:
            with self.subTest(options=options):
                result = self.gainpair("-m", 0, "-p", hdr, "-a", 0, "-w", W, "-h", H, *options, "-z", out)
                self.assertFailsCleanly(result, FAILED)
                self.assertRegex(text(result.stderr), "^the encoded gain-map metadata is invalid: %s\n$" % rule)
                self.assertEqual(result.stdout, b"")
                self.assertFalse(os.path.exists(out))

    def test_valid_encodes_keep_their_bytes(self):
        # The read-back check only reads: the library's bytes are written as they were before it.
        # Other library builds encode other bytes; there the decoder's acceptance is still checked.
        hdr = self.write("hdr.yuv", p010(W, H))
        sdr = self.write("sdr.raw", rgba8888(W, H))
        cases = [
            (["-L", 1000], "44c5ba17"),
            (["-y", sdr, "-k", 1.5, "-G", 2], "0d62b4ab"),
        ]
        same_libraries = lt.package_versions("libuhdr2", "libjpeg62-turbo") == ["2.0.2-1", "1:3.1.3-4"]
        for options, digest in cases:
            with self.subTest(options=options):
                out = self.path("valid.jpg")
                self.assertSucceeds(self.gainpair("-m", 0, "-p", hdr, "-a", 0, "-w", W, "-h", H, *options,
                                                  "-z", out))
                self.assertSucceeds(self.gainpair("-m", 1, "-j", out, "-z", self.path("valid.raw")))
                if same_libraries:
                    with open(out, "rb") as f:
                        self.assertEqual(hashlib.sha256(f.read()).hexdigest()[:8], digest)

    def test_option_values_that_mean_the_default(self):
        # Only the value 1 turns -R and -e on; a -K that rounds to the largest float is no -K at all
        # (the boost limits are not passed), one just above it is an infinity the library refuses.
        hdr = self.write("hdr.yuv", p010(W, H))

        def encode(name, *options):
            out = self.path(name)
            result = self.gainpair("-m", 0, "-p", hdr, "-a", 0, "-w", W, "-h", H, "-z", out, *options)
            self.assertSucceeds(result)
            self.assertEqual(result.stdout, b"")
            with open(out, "rb") as f:
                return f.read()

        default = encode("default.jpg")
        for options in (["-R", 2], ["-R", 0], ["-e", 2], ["-K", "3.4028235e38"]):
            with self.subTest(options=options):
                self.assertEqual(encode("same.jpg", *options), default)
        self.assertNotEqual(encode("full.jpg", "-R", 1), default)
        result = self.gainpair("-m", 0, "-p", hdr, "-a", 0, "-w", W, "-h", H, "-K", "3.4028236e38",
                               "-z", self.path("inf.jpg"))
        self.fails(result, "infinite")
        self.assertFalse(os.path.exists(self.path("inf.jpg")))

    def test_sdr_jpeg_as_intent(self):
        hdr = self.write("hdr.raw", rgba1010102(W, H))
        sdr = self.path("sdr.jpg")
        lt.magick("-size", "%dx%d" % (W, H), "gradient:#203040-#e0c0a0", "-type", "TrueColor",
                  "-quality", 95, sdr)
        out = self.path("withsdr.jpg")
        result = self.gainpair("-m", 0, "-p", hdr, "-i", sdr, "-w", W, "-h", H,
                               "-t", 1, "-o", 1, "-O", 5, "-e", 1, "-z", out)
        self.assertSucceeds(result)
        self.assertTrue(text(result.stdout).startswith("psnr rgb: \t"))
        self.assertRegex(text(lt.run(["exiftool", "-NumberOfImages", out]).stdout), r": 2")

    def test_exif_block_is_embedded(self):
        exif = self.write("camera.exif", exif_blob("LumraCam"))
        out = self.encode_hdr("exif.jpg", "-x", exif)
        make = lt.run(["exiftool", "-s3", "-Make", out]).stdout.decode().strip()
        self.assertEqual(make, "LumraCam")

    def test_output_names_choose_the_container(self):
        hdr = self.write("hdr.raw", rgba1010102(W, H))
        os.mkdir(self.path("dir.v2"))
        for name in ("UPPER.JPG", "plain.bin", "dir.v2/noextension"):
            with self.subTest(name=name):
                self.assertSucceeds(self.gainpair("-m", 0, "-p", hdr, "-w", W, "-h", H, "-z", self.path(name)))
                with open(self.path(name), "rb") as f:
                    self.assertEqual(f.read(2), b"\xff\xd8")
        for name in ("x.heic", "x.HEIF", "x.avif"):
            with self.subTest(name=name):
                result = self.gainpair("-m", 0, "-p", hdr, "-w", W, "-h", H, "-z", self.path(name))
                self.fails(result, "invalid output format")
                self.assertFalse(os.path.exists(self.path(name)))

    def test_library_refusals_are_relayed(self):
        hdr = self.write("hdr.raw", rgba1010102(W, H))
        odd = self.write("odd.yuv", p010(W + 1, H))
        cases = [
            ["-p", hdr, "-w", W, "-h", H, "-q", 101],
            ["-p", hdr, "-w", W, "-h", H, "-s", 0],
            ["-p", hdr, "-w", W, "-h", H, "-G", -1],
            ["-p", hdr, "-w", W, "-h", H, "-D", 7],
            ["-p", hdr, "-w", W, "-h", H, "-C", 9],
            ["-p", hdr, "-w", W, "-h", H, "-k", 4, "-K", 2],
            ["-p", odd, "-a", 0, "-w", W + 1, "-h", H],
        ]
        for options in cases:
            with self.subTest(options=options):
                result = self.gainpair("-m", 0, *options, "-z", self.path("r.jpg"))
                self.assertFailsCleanly(result, FAILED)
                self.assertNotEqual(result.stderr.strip(), b"")
                self.assertFalse(os.path.exists(self.path("r.jpg")))

    def test_gain_map_options_reach_the_library(self):
        # The gain-map image, cut out by exiftool and read by ImageMagick: its size follows -s,
        # its channels -M (only the value 1 asks for one map per channel).
        cases = [([], "%dx%d 3" % (W, H)), (["-M", 2], "%dx%d 1" % (W, H)), (["-M", 0, "-s", 4], "16x12 1")]
        for options, expected in cases:
            with self.subTest(options=options):
                out = self.encode_hdr("gm.jpg", *options)
                gain_map = self.write("gm-only.jpg", lt.run(["exiftool", "-b", "-MPImage2", out]).stdout)
                size = lt.magick("identify", "-format", "%wx%h", gain_map).decode()
                channels = lt.run(["exiftool", "-s3", "-ColorComponents", gain_map]).stdout.decode().strip()
                self.assertEqual("%s %s" % (size, channels), expected)

    def test_gain_map_or_metadata_alone_is_ignored(self):
        # Neither file is even opened when its partner is missing.
        for options in (["-g", self.path("missing.jpg")], ["-f", self.path("missing.cfg")]):
            with self.subTest(options=options):
                self.encode_hdr("alone.jpg", *options)

    def test_gpu_request_relays_the_library_answer(self):
        # This libultrahdr has no GPU path; asking for one is answered by the library alone.
        hdr = self.write("hdr.raw", rgba1010102(W, H))
        out = self.path("gpu.jpg")
        result = self.gainpair("-m", 0, "-p", hdr, "-w", W, "-h", H, "-u", 1, "-z", out)
        self.assertIn(result.returncode, (0, FAILED))
        self.assertNotIn(b"runtime error", result.stderr)


class MetadataFileTest(GainpairCase):
    def split_pair(self, uhdr):
        """The SDR base (re-encoded by ImageMagick) and the gain-map JPEG (cut out by exiftool)."""
        base = self.path("base.jpg")
        lt.magick(uhdr, "-quality", 95, base)
        gain_map = lt.run(["exiftool", "-b", "-MPImage2", uhdr]).stdout
        self.assertEqual(gain_map[:2], b"\xff\xd8")
        return base, self.write("gainmap.jpg", gain_map)

    def test_saved_metadata_drives_a_gain_map_encode_and_reads_back_the_same(self):
        uhdr = self.encode_hdr()
        saved = self.path("saved.cfg")
        self.assertSucceeds(self.gainpair("-m", 1, "-j", uhdr, "-f", saved, "-z", self.path("d.raw")))
        with open(saved) as f:
            saved_text = f.read()
        self.assertEqual(len(saved_text.splitlines()), 8)
        base, gain_map = self.split_pair(uhdr)

        out = self.path("pair.jpg")
        result = self.gainpair("-m", 0, "-i", base, "-g", gain_map, "-f", saved, "-z", out)
        self.assertSucceeds(result)
        self.assertEqual(result.stdout, b"")
        probe = self.gainpair("-m", 1, "-j", out, "-P")
        self.assertSucceeds(probe)
        self.assertEqual(text(probe.stdout), "Ultra HDR Image: Yes \nGainMap Metadata: \n" + saved_text)

        # With -e 1 the metadata file is an input: it is not rewritten.
        os.utime(saved, (1, 1))
        result = self.gainpair("-m", 0, "-i", base, "-g", gain_map, "-f", saved, "-e", 1,
                               "-z", self.path("again.jpg"))
        self.assertSucceeds(result)
        self.assertEqual(text(result.stderr), "failed to compute psnr \n")
        self.assertEqual(os.stat(saved).st_mtime, 1)

    def test_metadata_notices_and_refusals(self):
        uhdr = self.encode_hdr()
        base, gain_map = self.split_pair(uhdr)
        good = ("--maxContentBoost 4\n--minContentBoost 1\n--gamma 1\n--offsetSdr 0.015625\n"
                "--offsetHdr 0.015625\n--hdrCapacityMin 1\n--hdrCapacityMax 4\n--useBaseColorSpace 1\n")
        noisy = self.write("noisy.cfg", (good + "--gamma nan\n--useBaseColorSpace 1e30\n# note\n"
                                         "--MaxContentBoost 9\n--" + "k" * 300 + " 1\n").encode())
        result = self.gainpair("-m", 0, "-i", base, "-g", gain_map, "-f", noisy, "-z", self.path("n.jpg"))
        self.assertSucceeds(result)
        self.assertEqual(text(result.stdout).splitlines()[:4], [
            " Ignoring argument gamma", " Ignoring argument useBaseColorSpace",
            " Ignoring line # note", " Ignoring argument MaxContentBoost"])
        probe = self.gainpair("-m", 1, "-j", self.path("n.jpg"), "-P")
        self.assertIn("--gamma 1\n", text(probe.stdout))

        # No gamma line leaves gammas of 0, which the library refuses.
        no_gamma = self.write("nogamma.cfg", good.replace("--gamma 1\n", "").encode())
        self.fails(self.gainpair("-m", 0, "-i", base, "-g", gain_map, "-f", no_gamma, "-z", self.path("x.jpg")))
        missing = self.path("missing.cfg")
        self.fails(self.gainpair("-m", 0, "-i", base, "-g", gain_map, "-f", missing, "-z", self.path("x.jpg")),
                   " failed to read config file %s\n" % missing)
        self.assertFalse(os.path.exists(self.path("x.jpg")))

    def test_unopenable_metadata_file_lets_the_decode_go_on(self):
        uhdr = self.encode_hdr()
        cfg = self.path("no/such/dir/meta.cfg")
        result = self.gainpair("-m", 1, "-j", uhdr, "-f", cfg, "-z", self.path("d.raw"))
        self.assertSucceeds(result)
        self.assertEqual(text(result.stderr), "failed to open gainmap metadata file: %s\n" % cfg)
        self.assertEqual(os.path.getsize(self.path("d.raw")), W * H * 4)


class BadInputTest(GainpairCase):
    def test_short_empty_missing_and_oversized_raw_files(self):
        need = W * H * 2 + (W // 2) * (H // 2) * 4
        short = self.write("short.yuv", p010(W, H)[:need - 1])
        empty = self.write("empty.raw", b"")
        missing = self.path("missing.raw")
        small = self.write("small.raw", rgba1010102(4, 4))
        cases = [
            (["-p", short, "-a", 0, "-w", W, "-h", H],
             ["failed to read : %d bytes, read : %d bytes\n" % ((W // 2) * (H // 2) * 4, (W // 2) * (H // 2) * 4 - 1),
              " failed to load file %s\n" % short]),
            (["-p", empty, "-w", W, "-h", H], ["failed to read : %d bytes, read : 0 bytes\n" % (W * H * 4)]),
            (["-p", missing, "-w", W, "-h", H], ["unable to open file : %s\n" % missing,
                                                  " failed to load file %s\n" % missing]),
            # Declared sizes far beyond the file (and beyond int arithmetic) fail cleanly.
            (["-p", small, "-w", 2147483647, "-h", 2147483647], ["failed to read : ", "read : 64 bytes"]),
            (["-p", small, "-a", 4, "-w", 2147483647, "-h", 2147483647], ["invalid raw image size"]),
            # -f lets a missing size through to the raw set-up, which refuses it.
            (["-p", small, "-f", self.write("m.cfg", b"")], ["invalid raw image size 0 x 0"]),
            (["-p", small, "-w", 4, "-h", 4, "-y", empty, "-b", 1], [" failed to load file %s\n" % empty]),
            (["-p", small, "-w", 4, "-h", 4, "-a", 2], [" invalid hdr intent color format 2\n"]),
            (["-p", small, "-w", 4, "-h", 4, "-y", small, "-b", 5], [" invalid sdr intent color format 5\n"]),
            (["-p", small, "-w", 4, "-h", 4, "-i", missing], [" failed to load file %s\n" % missing]),
            (["-p", small, "-w", 4, "-h", 4, "-x", empty],
             ["requested to read invalid length : 0 bytes from file : %s\n" % empty]),
        ]
        for options, messages in cases:
            with self.subTest(options=options):
                result = self.gainpair("-m", 0, *options, "-z", self.path("o.jpg"))
                self.fails(result, *messages)
                self.assertFalse(os.path.exists(self.path("o.jpg")))

    def test_inputs_that_are_not_ultra_hdr(self):
        plain = self.path("plain.jpg")
        lt.magick("-size", "32x32", "gradient:red-blue", plain)
        uhdr = self.encode_hdr()
        with open(uhdr, "rb") as f:
            data = f.read()
        cut = self.write("cut.jpg", data[: len(data) // 2])
        empty = self.write("empty.jpg", b"")
        for path, messages in ((plain, []), (empty, ["requested to read invalid length : 0 bytes"]),
                               (self.path("none.jpg"), [" failed to load file "])):
            with self.subTest(path=path):
                result = self.gainpair("-m", 1, "-j", path, "-P")
                self.fails(result, *messages)
                self.assertNotEqual(result.stderr.strip(), b"")
                self.assertEqual(result.stdout, b"")
        result = self.gainpair("-m", 1, "-j", cut, "-z", self.path("cut.raw"))
        self.assertIn(result.returncode, (0, FAILED))
        self.assertNotIn(b"Sanitizer", result.stderr)
        self.assertNotIn(b"runtime error", result.stderr)

    def test_library_refusals_without_detail_name_the_step_and_the_code(self):
        # The library refuses these files with no detail text, or with a bare number, so our own
        # line must come first and say which call failed.
        sdr, gray = self.path("sdr.jpg"), self.path("gray.jpg")
        lt.magick("-size", "%dx%d" % (W, H), "gradient:red-blue", sdr)
        lt.magick("-size", "%dx%d" % (W, H), "xc:gray", gray)
        with open(sdr, "rb") as f:
            data = f.read()
        self.assertEqual(data[:6], b"\xff\xd8\xff\xe0\x00\x10")  # SOI, then a 16-byte APP0
        app0_32768 = self.write("app0-32768.jpg", data[:4] + struct.pack(">H", 32768) + data[6:])
        cut_in_app0 = self.write("cut-in-app0.jpg", data[:10])
        with open(gray, "rb") as f:
            gain_map_cut_in_app0 = self.write("gm-cut-in-app0.jpg", f.read()[:10])
        hdr = self.write("hdr.raw", rgba1010102(W, H))
        metadata = self.write("m.cfg", b"--maxContentBoost 4\n--minContentBoost 1\n--gamma 1\n"
                                       b"--hdrCapacityMin 1\n--hdrCapacityMax 4\n")
        encode = ["-m", 0, "-w", W, "-h", H]
        cases = [
            (encode + ["-p", hdr, "-i", app0_32768], "setting the sdr jpeg failed: UHDR_CODEC_INVALID_PARAM"),
            (encode + ["-p", hdr, "-i", cut_in_app0], "setting the sdr jpeg failed: UHDR_CODEC_INVALID_PARAM"),
            (encode + ["-i", sdr, "-g", gain_map_cut_in_app0, "-f", metadata],
             "setting the gain-map jpeg failed: UHDR_CODEC_INVALID_PARAM"),
            (["-m", 1, "-j", app0_32768], "probing failed: UHDR_CODEC_ERROR"),
            (["-m", 1, "-j", cut_in_app0], "probing failed: UHDR_CODEC_ERROR"),
        ]
        out = self.path("out.bin")
        for options, line in cases:
            with self.subTest(options=options):
                result = self.gainpair(*options, "-z", out)
                self.fails(result)
                self.assertEqual(text(result.stderr).split("\n")[0], line)
                self.assertEqual(result.stdout, b"")
                self.assertFalse(os.path.exists(out))

    def test_headers_declaring_huge_images_are_refused_before_decoding(self):
        # The library refuses images above 8192 x 8192 when it probes them, which bounds what a
        # decode of a small hostile file can allocate.
        with open(self.encode_hdr(), "rb") as f:
            data = bytearray(f.read())
        starts = [m.start() for m in re.finditer(b"\xff\xd8\xff", bytes(data))]
        self.assertEqual(len(starts), 2)  # the base image and the gain-map image
        for image, start in enumerate(starts):
            patched = bytearray(data)
            at = start + 2
            while patched[at + 1] not in (0xC0, 0xC1, 0xC2):
                at += 2 + struct.unpack(">H", patched[at + 2:at + 4])[0]
            struct.pack_into(">HH", patched, at + 5, 60000, 60000)
            path = self.write("huge%d.jpg" % image, bytes(patched))
            for options in (["-P"], ["-O", 4, "-o", 0, "-z", self.path("huge.raw")]):
                with self.subTest(image=image, options=options):
                    result = self.gainpair("-m", 1, "-j", path, *options)
                    self.fails(result, "60000")
                    self.assertEqual(result.stdout, b"")
                    self.assertFalse(os.path.exists(self.path("huge.raw")))

    def test_a_fifo_without_writer_is_read_as_empty_without_waiting(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        result = lt.run([lt.program("gainpair"), "-m", "0", "-p", fifo, "-w", "4", "-h", "4"], timeout=60)
        self.fails(result, "failed to read : 64 bytes, read : 0 bytes\n")
        result = lt.run([lt.program("gainpair"), "-m", "1", "-j", fifo], timeout=60)
        self.fails(result, " failed to load file %s\n" % fifo)

    def test_failed_writes_fail_the_run_and_leave_no_file(self):
        hdr = self.write("hdr.raw", rgba1010102(W, H))
        self.fails(self.gainpair("-m", 0, "-p", hdr, "-w", W, "-h", H, "-z", "/dev/full"),
                   "unable to write to file : /dev/full\n")
        nowhere = self.path("no/such/out.jpg")
        self.fails(self.gainpair("-m", 0, "-p", hdr, "-w", W, "-h", H, "-z", nowhere),
                   "unable to write to file : %s\n" % nowhere)
        uhdr = self.encode_hdr()
        self.fails(self.gainpair("-m", 1, "-j", uhdr, "-z", "/dev/full"),
                   "unable to write to file : /dev/full\n")
        self.fails(self.gainpair("-m", 1, "-j", uhdr, "-f", "/dev/full", "-z", self.path("d.raw")),
                   "unable to write to file : /dev/full\n")
        self.assertFalse(os.path.exists(self.path("d.raw")))
        # The probe's report on a full standard output.
        with open("/dev/full", "wb") as full:
            result = lt.subprocess.run([lt.program("gainpair"), "-m", "1", "-j", uhdr, "-P"],
                                       stdout=full, stderr=lt.subprocess.PIPE, timeout=60)
        self.fails(result, "unable to write to standard output\n")


if __name__ == "__main__":
    unittest.main()
