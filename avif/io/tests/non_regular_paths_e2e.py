"""Paths that are not regular files on the AVIF side: only a regular file is looked into to guess
its format, so a FIFO is opened once, by its reader or writer, and gets or gives exactly the bytes
a file would, and a program writing to its own standard output pipe never reads it back. Every
run has a timeout: a regression fails the test instead of hanging it."""

import os
import shutil
import sys
import tempfile
import unittest

import lumra_test as lt

sys.path.insert(0, os.path.join(lt.SOURCE, "apps", "ovogain", "tests"))
import ovogain_fixtures  # noqa: E402  (the gain-map scene of the ovogain tests)

W = H = 32
TIMEOUT = 60
EXTENSIONS = ("png", "jpg", "y4m")


class NonRegularPathsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="lumra-paths-")
        ovogain_fixtures.write_sdr_png(cls.path("in.png"), W, H)
        ovogain_fixtures.write_sdr_y4m(cls.path("in.y4m"), W, H)
        lt.magick(cls.path("in.png"), "-quality", "90", cls.path("in.jpg"))
        ovogain_fixtures.write_hdr_png(cls.path("hdr.png"), W, H)
        cls.run_ok("ovoenc", "-s", "10", cls.path("in.png"), cls.path("in.avif"))
        cls.run_ok("ovogain", "combine", cls.path("in.png"), cls.path("hdr.png"), cls.path("gainmap.avif"),
                   "--speed", "10")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def path(cls, name):
        return os.path.join(cls.tmp, name)

    @classmethod
    def run_ok(cls, program, *args):
        result = lt.run([lt.program(program), *args], timeout=TIMEOUT, cwd=cls.tmp)
        if result.returncode != 0:
            raise AssertionError("%s %s: %s" % (program, args, result.stderr.decode(errors="replace")))
        return result

    def fresh_fifo(self, name):
        path = self.path(name)
        if os.path.lexists(path):
            os.remove(path)
        os.mkfifo(path)
        return path

    def through_fifo(self, name, command, data=None):
        """Runs `command` with a FIFO at `name` fed with `data` (or read whole when None); returns the
        result and what came out of the FIFO."""
        fifo = self.fresh_fifo(name)
        peer = lt.FifoPeer(fifo, data)
        try:
            result = lt.run([str(a).replace("{fifo}", fifo) for a in command], timeout=TIMEOUT, cwd=self.tmp)
        finally:
            peer.finish()
        return result, peer.received

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def test_standard_output_pipe_is_not_a_known_extension(self):
        # The programs' own output pipe is never read to guess a format: they stop at once.
        commands = [
            ("ovodec", self.path("in.avif"), "/dev/stdout"),
            ("ovogain", "tonemap", self.path("gainmap.avif"), "/dev/stdout", "--headroom", "0"),
            ("ovogain", "extractgainmap", self.path("gainmap.avif"), "/dev/stdout"),
        ]
        for program, *args in commands:
            with self.subTest(program=program, args=args):
                result = lt.run([lt.program(program), *args], stdin=b"", timeout=TIMEOUT)
                stderr = result.stderr.decode(errors="replace")
                self.assertEqual(result.returncode, 1, stderr)
                self.assertIn("Cannot determine output file extension: /dev/stdout\n", stderr)

    def test_outputs_into_fifos_carry_the_bytes_of_a_file(self):
        # (program, arguments before the output, arguments after it)
        writers = [
            ("ovodec", [self.path("in.avif")], []),
            ("ovogain", ["tonemap", self.path("gainmap.avif")], ["--headroom", "0"]),
            ("ovogain", ["extractgainmap", self.path("gainmap.avif")], []),
        ]
        for program, before, after in writers:
            for extension in EXTENSIONS:
                with self.subTest(program=program, args=before, extension=extension):
                    reference = "reference." + extension
                    self.run_ok(program, *before, self.path(reference), *after)
                    result, received = self.through_fifo(
                        "out." + extension, [lt.program(program), *before, "{fifo}", *after])
                    self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                    self.assertEqual(received, self.read(reference))

    def test_inputs_from_fifos_give_the_output_of_a_file(self):
        # (program, arguments before the input, between the input and the output, after the output)
        readers = [
            ("ovoenc", ["-s", "10"], [], []),
            ("ovogain", ["combine"], [self.path("hdr.png")], ["--speed", "10"]),
        ]
        for program, before, middle, after in readers:
            for extension in EXTENSIONS:
                with self.subTest(program=program, extension=extension):
                    source = self.path("in." + extension)
                    self.run_ok(program, *before, source, *middle, self.path("reference.avif"), *after)
                    with open(source, "rb") as f:
                        data = f.read()
                    result, _ = self.through_fifo(
                        "fifo-in." + extension,
                        [lt.program(program), *before, "{fifo}", *middle, self.path("out.avif"), *after], data)
                    self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                    self.assertEqual(self.read("out.avif"), self.read("reference.avif"))
                    os.remove(self.path("out.avif"))


if __name__ == "__main__":
    unittest.main()
