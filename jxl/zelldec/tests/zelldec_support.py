"""Shared pieces of the zelldec end-to-end tests: running zelldec and the fixture generator,
and reading back the samples the fixture fed in."""

import os
import subprocess

import lumra_test

try:
    import numpy as np
except ImportError:  # the build root has numpy; a bare host may not
    np = None


def zelldec_path():
    return lumra_test.program("zelldec")


def fixture_path():
    return lumra_test.program("zellfixture")


class ZelldecTestCase(lumra_test.ProgramTestCase):
    def zelldec(self, *args, stdin=None, timeout=300):
        return self.run_program("zelldec", *args, stdin=stdin, timeout=timeout)

    def make_jxl(self, name, *options, raw=True):
        """Writes a JPEG XL fixture; returns (path, raw prefix or None)."""
        out = self.path(name)
        args = [fixture_path(), *map(str, options)]
        prefix = None
        if raw:
            prefix = self.path(name + ".raw")
            args += ["--raw-out", prefix]
        result = lumra_test.run(args + [out])
        self.assertEqual(result.returncode, 0, "zellfixture failed: " +
                         result.stderr.decode(errors="replace"))
        return out, prefix

    def raw_samples(self, prefix, frame=0, ec=None, dtype="u1"):
        name = "%s.frame%d%s.raw" % (prefix, frame, "" if ec is None else ".ec%d" % ec)
        return np.fromfile(name, dtype=np.dtype(dtype).newbyteorder("<"))

    def read(self, name):
        with open(self.path(name) if not os.path.isabs(name) else name, "rb") as f:
            return f.read()

    def assertStderrHas(self, result, *lines):
        """Our own lines are present; libjxl may print its diagnostics around them."""
        text = result.stderr.decode(errors="replace")
        for line in lines:
            self.assertIn(line, text)

    def assertDecodes(self, *args, stdin=None):
        result = self.zelldec(*args, stdin=stdin)
        self.assertSucceeds(result, "zelldec %s" % " ".join(map(str, args)))
        return result


def magick_samples(path, depth, channels="rgb"):
    """The samples ImageMagick reads from an image file, as a flat numpy array."""
    data = lumra_test.magick(path, "-depth", str(depth), "-endian", "MSB", channels + ":-")
    return np.frombuffer(data, dtype=np.uint8 if depth == 8 else np.dtype(">u2"))


def netpbm_header(data):
    """(magic, width, height, maxval, header length) of a binary PGM/PPM, parsed here."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    return fields[0].decode(), int(fields[1]), int(fields[2]), int(fields[3]), pos + 1


def ffmpeg_frame_rgb24(path, index):
    """Frame `index` of an animation as 8-bit RGB bytes, composed by ffmpeg."""
    result = lumra_test.run(["ffmpeg", "-v", "error", "-i", path, "-vf", "select=eq(n\\,%d)" % index,
                             "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"])
    if result.returncode != 0:
        raise RuntimeError(result.stderr.decode(errors="replace"))
    return result.stdout


def image_channels(path):
    """ImageMagick's name of the channel layout: srgb, srgba, gray, ..."""
    return lumra_test.magick("identify", "-format", "%[channels]", path).decode().split()[0]


def ffprobe_frames(path):
    """Number of video frames ffprobe counts in a file."""
    result = lumra_test.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                             "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path])
    if result.returncode != 0:
        raise RuntimeError(result.stderr.decode(errors="replace"))
    return int(result.stdout.decode().strip())


def exiftool(*args):
    result = subprocess.run(["exiftool", *map(str, args)], capture_output=True, timeout=120)
    if result.returncode != 0:
        raise RuntimeError(result.stderr.decode(errors="replace"))
    return result.stdout.decode(errors="replace")
