"""What every program writes to standard output (reports, help texts, image bytes) either arrives
whole or fails the run: on a full device the run fails with its failure status and says so on
standard error; through a pipe the same bytes arrive as in a file, with status 0."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import lumra_test as lt

sys.path.insert(0, os.path.join(lt.SOURCE, "apps", "ovogain", "tests"))
import ovogain_fixtures  # noqa: E402  (the gain-map scene of the ovogain tests)

W = H = 16

# (program, arguments, failure status, the line on standard error when standard output is full:
# None for the exit check's own line). Names in braces are fixture files.
CASES = [
    ("ovoenc", ["-h"], 1, None),
    ("ovoenc", ["--version"], 1, None),
    ("ovoenc", ["-s", "10", "{png}", "{out}.avif"], 1, None),  # the report lines of a conversion
    ("ovodec", ["--help"], 1, None),
    ("ovodec", ["--info", "{avif}"], 1, None),
    ("ovodec", ["{avif}", "{out}.png"], 1, None),
    ("ovogain", ["help"], 1, None),
    ("ovogain", ["help", "tonemap"], 1, None),
    ("ovogain", ["printmetadata", "{gainmap}"], 1, None),
    ("ovogain", ["combine", "{sdr}", "{hdr}", "{out}.avif", "--speed", "10"], 1, None),
    ("zellenc", ["-h", "-v", "-v", "-v", "-v"], 1, None),
    ("zellenc", ["{png}", "-"], 1, "Could not write to file\nError: No space left on device"),
    ("zelldec", ["-h"], 1, None),
    ("zelldec", ["--version"], 1, None),
    ("zelldec", ["{jxl}", "-", "--output_format", "ppm"], 1,
     "Could not write to file\nError: No space left on device"),
    ("zellinfo", ["{jxl}"], 255, None),
    ("zellinfo", ["-v", "{jxl}"], 255, None),
    ("gainpair", ["-m", "1", "-j", "{uhdr}", "-P"], 255, "unable to write to standard output\n"),
    ("gainpair", ["-m", "0", "-p", "{p010}", "-a", "0", "-w", W, "-h", H, "-z", "{out}.jpg", "-e", "1",
                  "-O", "5"], 255, None),  # the PSNR lines
    ("Lumra-dialogs", ["--help"], 255, None),
    ("Lumra-dialogs", ["--version"], 255, None),
]

# Outputs named by standard output's own names, {name} below. With standard output closed the open
# fails ("Is a directory") and the program says so in its own words, with its failure status (0:
# it goes on without that output). With standard output a pipe, the pipe carries what the file in
# the last column would hold (None: the program's reports share that pipe).
STANDARD_OUTPUT_NAMES = ["/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"]
NAMED_OUTPUT_CASES = [
    ("zellenc", ["{png}", "{name}"], 1, "Could not open {name} for writing\nError: Is a directory",
     "{out}.jxl"),
    ("zelldec", ["{jxl}", "{name}", "--output_format", "ppm"], 1,
     "Could not open {name} for writing\nError: Is a directory", "{out}.ppm"),
    ("zelldec", ["{jxl}", "{out}.png", "--icc_out={name}"], 1,
     "Could not open {name} for writing\nError: Is a directory", "{out}.icc"),
    ("ovoenc", ["-s", "10", "{png}", "{name}"], 1, "ERROR: Failed to open file for write: {name}\n", None),
    ("gainpair", ["-m", "0", "-p", "{p010}", "-a", "0", "-w", W, "-h", H, "-z", "{name}"], 255,
     "unable to write to file : {name}\n", "{out}.jpg"),
    ("gainpair", ["-m", "1", "-j", "{uhdr}", "-z", "{name}"], 255, "unable to write to file : {name}\n",
     "{out}.raw"),
    ("gainpair", ["-m", "1", "-j", "{uhdr}", "-f", "{name}", "-z", "{out}.raw"], 0,
     "failed to open gainmap metadata file: {name}\n", "{out}.cfg"),
]

# Commands that print reports on standard output while they write {output}. When {output} is
# standard output itself, the reports go to standard error and the output gets the bytes of the
# reference file in the last column, whatever standard output is. A command that takes the output
# format from the output (its content, else its extension) can name /dev/stdout only when that is a
# file holding an image already.
REPORT_SHARING_CASES = [
    ("ovoenc", ["-s", "10", "{png}", "{output}"], "{out}.avif"),
    ("ovoenc", ["-s", "10", "{png}", "-o", "{output}"], "{out}.avif"),
    ("ovodec", ["{avif}", "{output}"], "{out}.png"),
    ("ovogain", ["combine", "{sdr}", "{hdr}", "{output}", "--speed", "10", "--cicp-alternate", "9/16/9"],
     "{out}.avif"),
    ("ovogain", ["swapbase", "{gainmap}", "{output}", "--speed", "10"], "{out}.avif"),
    ("ovogain", ["tonemap", "{gainmap}", "{output}", "--headroom", "1"], "{out}.png"),
    ("ovogain", ["extractgainmap", "{gainmap}", "{output}"], "{out}.png"),
    ("gainpair", ["-m", "0", "-p", "{p010}", "-a", "0", "-w", W, "-h", H, "-e", "1", "-z", "{output}"],
     "{out}.jpg"),
]
FORMAT_FROM_OUTPUT = {"ovodec", "tonemap", "extractgainmap"}

# How standard output is given to a run in those cases: (name, how the file is opened, whether it
# holds the reference bytes first, the output argument; {target} is that file's own name).
SHARING_TARGETS = [("pipe", None, False, name) for name in STANDARD_OUTPUT_NAMES] + [
    ("new file", "wb", False, "/dev/stdout"),
    ("new file, by its own name", "wb", False, "{target}"),
    ("existing file, appended", "ab", True, "/dev/stdout"),
    ("existing file, read and written", "r+b", True, "/dev/fd/1"),
]


def loss_report(program, message, reason):
    """What a case prints on standard error when its standard output fails with `reason`."""
    return (message or "%s: cannot write to standard output: No space left on device\n" % program).replace(
        "No space left on device", reason)


def built(name):
    return os.path.exists(lt.program(name))


def flat_p010(w, h):
    """Mid-grey 10-bit samples (<< 6): a luma plane, then interleaved chroma at half size."""
    sample = (512 << 6).to_bytes(2, "little")
    return sample * (w * h) + sample * (w * h // 2)


class StandardOutputTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="lumra-stdout-")
        cls.files = {"out": os.path.join(cls.tmp, "out")}

        def path(name):
            return os.path.join(cls.tmp, name)

        def make(key, name, *command):
            if built(command[0]):
                result = lt.run([lt.program(command[0]), *map(str, command[1:])])
                if result.returncode != 0:
                    raise RuntimeError("fixture %s: %s" % (name, result.stderr.decode(errors="replace")))
                cls.files[key] = path(name)

        rows = [bytes(v for x in range(W) for v in (x * 16, y * 16, 128)) for y in range(H)]
        with open(path("in.png"), "wb") as f:
            f.write(lt.png_bytes(W, H, rows, 2))
        cls.files["png"] = path("in.png")
        cls.files["sdr"] = ovogain_fixtures.write_sdr_png(path("sdr.png"), 2 * W, 2 * H)
        cls.files["hdr"] = ovogain_fixtures.write_hdr_png(path("hdr.png"), 2 * W, 2 * H)
        with open(path("flat.p010"), "wb") as f:
            f.write(flat_p010(W, H))
        cls.files["p010"] = path("flat.p010")
        make("avif", "in.avif", "ovoenc", "-s", 10, cls.files["png"], path("in.avif"))
        make("gainmap", "gainmap.avif", "ovogain", "combine", cls.files["sdr"], cls.files["hdr"],
             path("gainmap.avif"), "--speed", 10)
        make("jxl", "in.jxl", "zellenc", cls.files["png"], path("in.jxl"))
        make("uhdr", "uhdr.jpg", "gainpair", "-m", 0, "-p", cls.files["p010"], "-a", 0, "-w", W, "-h", H,
             "-z", path("uhdr.jpg"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def command(self, program, args):
        return [lt.program(program)] + [str(a).format(**self.files) for a in args]

    def run_to(self, command, stdout, closed=None):
        """(status, stdout bytes, stderr text) of a run; `closed` names a standard descriptor the
        program starts without, closed by the shell as a careless caller does."""
        if closed is not None:
            command = ["sh", "-c", 'exec "$@" %d>&-' % closed, "sh", *command]
        result = subprocess.run(command, stdout=stdout, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                timeout=600, cwd=self.tmp)
        return result.returncode, result.stdout, result.stderr.decode(errors="replace")

    def output_file(self, args):
        """The bytes of the image file a case writes (None when it writes none), removed so that the
        next run starts without it."""
        for a in args:
            if "{out}" in str(a):
                path = str(a).format(**self.files)
                if not os.path.exists(path):
                    return None
                with open(path, "rb") as f:
                    data = f.read()
                os.remove(path)
                return data
        return None

    def test_every_mode_that_writes_to_standard_output(self):
        ran = 0
        for program, args, failure, message in CASES:
            with self.subTest(program=program, args=args):
                if not built(program):
                    continue
                command = self.command(program, args)
                with open("/dev/full", "wb") as full:
                    status, _, stderr = self.run_to(command, full)
                expected = loss_report(program, message, "No space left on device")
                self.assertEqual(status, failure, stderr)
                self.assertEqual(stderr.count(expected), 1, stderr)
                self.assertNotIn("cannot write to standard output", stderr.replace(expected, ""), stderr)
                self.assertNotIn("AddressSanitizer", stderr)
                self.assertNotIn("runtime error:", stderr)

                status, piped, stderr = self.run_to(command, subprocess.PIPE)
                self.assertEqual(status, 0, stderr)
                self.assertNotEqual(piped, b"")
                with open(os.path.join(self.tmp, "stdout.bin"), "wb") as f:
                    status, _, stderr = self.run_to(command, f)
                self.assertEqual(status, 0, stderr)
                with open(os.path.join(self.tmp, "stdout.bin"), "rb") as f:
                    self.assertEqual(piped, f.read())
                ran += 1
        self.assertGreater(ran, 0, "no program is built")

    def test_closed_standard_descriptors_take_no_file_or_connection(self):
        # A closed input reads as empty, a closed error swallows what is written there, a closed
        # output fails every write as before; the image files come out the same as with all open.
        ran = 0
        for program, args, failure, message in CASES:
            if not built(program):
                continue
            command = self.command(program, args)
            status, reference, reference_err = self.run_to(command, subprocess.PIPE)
            self.assertEqual(status, 0, reference_err)
            reference_file = self.output_file(args)
            lost = loss_report(program, message, "Bad file descriptor")
            for closed, expected_status in ((0, 0), (1, failure), (2, 0)):
                with self.subTest(program=program, args=args, closed=closed):
                    status, out, stderr = self.run_to(command, subprocess.PIPE, closed)
                    self.assertEqual(status, expected_status, stderr)
                    self.assertEqual(self.output_file(args), reference_file)
                    if closed == 1:
                        self.assertEqual(stderr.count(lost), 1, stderr)
                        self.assertNotIn("cannot write to standard output", stderr.replace(lost, ""), stderr)
                    else:
                        self.assertEqual(out, reference)
                        # The same lines, speeds aside.
                        self.assertEqual(re.sub(r"[\d.]+", "N", stderr),
                                         re.sub(r"[\d.]+", "N", reference_err) if closed == 0 else "")
            ran += 1
        self.assertGreater(ran, 0, "no program is built")

    def test_outputs_named_by_standard_output(self):
        ran = 0
        for program, args, failure, message, reference in NAMED_OUTPUT_CASES:
            if not built(program):
                continue

            def command(name):
                return self.command(program, [str(a).replace("{name}", name) for a in args])

            expected = None
            if reference is not None:
                reference = reference.format(**self.files)
                status, _, stderr = self.run_to(command(reference), subprocess.DEVNULL)
                self.assertEqual(status, 0, stderr)
                with open(reference, "rb") as f:
                    expected = f.read()
                os.remove(reference)
            for name in STANDARD_OUTPUT_NAMES:
                with self.subTest(program=program, args=args, name=name):
                    status, _, stderr = self.run_to(command(name), subprocess.PIPE, closed=1)
                    self.assertEqual(status, failure, stderr)
                    self.assertEqual(stderr.count(message.format(name=name)), 1, stderr)
                    self.assertNotIn("AddressSanitizer", stderr)
                    if expected is not None:
                        status, piped, stderr = self.run_to(command(name), subprocess.PIPE)
                        self.assertEqual(status, 0, stderr)
                        self.assertEqual(piped, expected)
            ran += 1
        self.assertGreater(ran, 0, "no program is built")

    def test_reports_stay_out_of_an_output_that_is_standard_output(self):
        ran = 0
        for program, args, reference in REPORT_SHARING_CASES:
            if not built(program):
                continue
            reference = reference.format(**self.files)
            target = os.path.join(self.tmp, "target" + os.path.splitext(reference)[1])

            def command(output):
                return self.command(program, [str(a).replace("{output}", output) for a in args])

            # An ordinary output file: the reports stay on standard output.
            status, report, stderr = self.run_to(command(reference), subprocess.PIPE)
            self.assertEqual(status, 0, stderr)
            self.assertNotEqual(report, b"")
            self.assertNotIn(report.decode(), stderr)
            with open(reference, "rb") as f:
                expected = f.read()
            os.remove(reference)
            format_from_output = bool({program, args[0]} & FORMAT_FROM_OUTPUT)
            for how, mode, existing, name in SHARING_TARGETS:
                if format_from_output and not existing and name != "{target}":
                    continue  # /dev/stdout has no extension, and there is no image to judge yet
                name = name.format(target=target)
                with self.subTest(program=program, args=args, standard_output=how, name=name):
                    moved_report = report.decode().replace(reference, name)
                    if mode is None:
                        status, out, stderr = self.run_to(command(name), subprocess.PIPE)
                    else:
                        with open(target, "wb") as f:
                            f.write(expected if existing else b"")
                        with open(target, mode) as f:
                            status, _, stderr = self.run_to(command(name), f)
                        with open(target, "rb") as f:
                            out = f.read()
                        os.remove(target)
                    self.assertEqual(status, 0, stderr)
                    self.assertEqual(out, expected)
                    self.assertEqual(stderr.count(moved_report), 1, stderr)
            ran += 1
        self.assertGreater(ran, 0, "no program is built")

if __name__ == "__main__":
    unittest.main()
