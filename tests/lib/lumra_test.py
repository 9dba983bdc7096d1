"""Shared helpers for the end-to-end tests: running the built programs, scratch folders, and
small image fixtures written without any of our own code."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib

BIN = os.environ.get("LUMRA_BIN", "")
SOURCE = os.environ.get("LUMRA_SOURCE", "")
SANITIZED = os.environ.get("LUMRA_SANITIZE", "0") in ("1", "ON", "TRUE", "true")


def program(name):
    """Path of a built program."""
    return os.path.join(BIN, name)


def run(args, stdin=None, timeout=600, cwd=None, env=None):
    """Runs a command and returns the CompletedProcess with bytes stdout/stderr."""
    return subprocess.run(args, input=stdin, capture_output=True, timeout=timeout, cwd=cwd, env=env)


class ProgramTestCase(unittest.TestCase):
    """A test case with a scratch folder (self.tmp) removed afterwards."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lumra-test-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.tmp, name)

    def run_program(self, name, *args, stdin=None, timeout=600, cwd=None):
        return run([program(name), *map(str, args)], stdin=stdin, timeout=timeout, cwd=cwd)

    def assertSucceeds(self, result, msg=""):
        self.assertEqual(result.returncode, 0, "%s\nstdout: %s\nstderr: %s" % (
            msg, result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")))

    def assertFailsCleanly(self, result, status=1):
        """A failure with the given status and no sanitizer report or signal."""
        stderr = result.stderr.decode(errors="replace")
        self.assertEqual(result.returncode, status, "stderr: " + stderr)
        self.assertNotIn("AddressSanitizer", stderr)
        self.assertNotIn("runtime error:", stderr)


def png_bytes(width, height, rows, color_type, bit_depth=8, chunks=()):
    """A PNG file from raw rows (bytes per row, no filter byte), with extra (type, data) chunks
    placed before IDAT."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0))
    for kind, data in chunks:
        out += chunk(kind, data)
    out += chunk(b"IDAT", zlib.compress(raw))
    out += chunk(b"IEND", b"")
    return out


def magick(*args, stdin=None):
    """Runs ImageMagick and returns its stdout; raises on failure."""
    result = run(["magick", *map(str, args)], stdin=stdin)
    if result.returncode != 0:
        raise RuntimeError("magick failed: " + result.stderr.decode(errors="replace"))
    return result.stdout


def decode_rgba16(path):
    """Decodes any image ImageMagick reads into (width, height, RGBA 16-bit big-endian bytes)."""
    size = magick("identify", "-format", "%w %h", path + "[0]").decode().split()
    pixels = magick(path + "[0]", "-depth", "16", "-endian", "MSB", "rgba:-")
    return int(size[0]), int(size[1]), pixels


def psnr(a_path, b_path):
    """PSNR in dB between two images, judged by ImageMagick (inf for identical images)."""
    result = run(["magick", "compare", "-metric", "PSNR", a_path, b_path, "null:"])
    text = result.stderr.decode().split()[0] if result.stderr else "0"
    return float("inf") if text.startswith("inf") else float(text.split("(")[0])
