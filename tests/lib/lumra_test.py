"""Shared helpers for the end-to-end tests: running the built programs, scratch folders, and
small image fixtures written without any of our own code."""

import os
import shutil
import struct
import subprocess
import tempfile
import threading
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


class FifoPeer:
    """The other end of a FIFO, in a thread: it writes `data` into the FIFO, or (data None) reads
    the FIFO whole into `received`. finish() ends it even when the program never opened the FIFO,
    by opening the far end without blocking."""

    def __init__(self, path, data=None):
        self.path, self.data, self.received = path, data, None
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        try:
            if self.data is None:
                with open(self.path, "rb") as f:
                    self.received = f.read()
            else:
                with open(self.path, "wb") as f:
                    f.write(self.data)
        except OSError:
            pass  # the program closed its end early; the bytes compared then tell

    def finish(self):
        self.thread.join(0.5)
        while self.thread.is_alive():
            try:
                fd = os.open(self.path, (os.O_RDONLY if self.data is not None else os.O_WRONLY) | os.O_NONBLOCK)
                os.close(fd)
            except OSError:
                pass
            self.thread.join(0.5)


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


def icc_profile(description=b"Lumra test", cmm=b"lcms", intent=0, size=None):
    """A small well-formed RGB display profile (ICC v2: description, white point, matrix columns,
    gamma 2.2 curves), told apart by its description, CMM field and rendering intent; padded with
    zeros to exactly `size` bytes when given."""

    def s15(v):
        return struct.pack(">i", int(round(v * 65536)))

    def xyz(x, y, z):
        return b"XYZ " + bytes(4) + s15(x) + s15(y) + s15(z)

    if isinstance(description, str):
        description = description.encode()
    text = description + b"\0"
    desc = b"desc" + bytes(4) + struct.pack(">I", len(text)) + text + bytes(8 + 2 + 1 + 67)
    curve = b"curv" + bytes(4) + struct.pack(">IH", 1, 0x0233) + bytes(2)
    tags = [(b"desc", desc), (b"wtpt", xyz(0.9642, 1.0, 0.8249)),
            (b"rXYZ", xyz(0.4361, 0.2225, 0.0139)), (b"gXYZ", xyz(0.3851, 0.7169, 0.0971)),
            (b"bXYZ", xyz(0.1431, 0.0606, 0.7141)), (b"rTRC", curve), (b"gTRC", curve),
            (b"bTRC", curve), (b"cprt", b"text" + bytes(4) + b"none" + bytes(4))]
    table = struct.pack(">I", len(tags))
    body = b""
    first = 128 + 4 + 12 * len(tags)
    for signature, data in tags:
        table += signature + struct.pack(">II", first + len(body), len(data))
        body += data + bytes(-len(data) % 4)
    total = 128 + len(table) + len(body)
    padding = 0 if size is None else size - total
    assert padding >= 0, "an ICC profile needs at least %d bytes" % total
    header = struct.pack(">I", total + padding) + cmm
    header += struct.pack(">I", 0x02100000) + b"mntrRGB XYZ "
    header += struct.pack(">6H", 2024, 1, 1, 0, 0, 0) + b"acsp" + bytes(8 + 8 + 8)
    header += struct.pack(">I", intent) + s15(0.9642) + s15(1.0) + s15(0.8249)
    header += bytes(128 - len(header))
    return header + table + body + bytes(padding)


def package_versions(*packages):
    """The installed Debian versions of the packages (None for one that is not installed), for
    checks that hold only for the library builds they were made with."""
    versions = []
    for package in packages:
        try:
            result = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], capture_output=True,
                                    timeout=60)
        except OSError:
            result = None
        versions.append(result.stdout.decode() if result is not None and result.returncode == 0 else None)
    return versions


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
