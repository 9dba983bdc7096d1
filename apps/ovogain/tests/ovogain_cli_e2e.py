"""ovogain's command line: the top-level usage, every help page, the dispatch errors, rejected
command lines with their exact texts and statuses, and convert's report."""

import os
import unittest

import lumra_test

HERE = os.path.dirname(os.path.abspath(__file__))


def read(name):
    with open(os.path.join(HERE, name)) as f:
        return f.read()


def help_pages():
    """The pages of help_pages.txt by the command line that prints them ("help combine",
    "combine -h", ...)."""
    pages = {}
    key = None
    for line in read("help_pages.txt").splitlines(keepends=True):
        if line.startswith("=== ovogain "):
            key = line[len("=== ovogain "):].strip()
            pages[key] = ""
        else:
            pages[key] += line
    return pages


PAGES = help_pages()
USAGE = read("usage_expected.txt")


def usage_lines(page):
    """The usage lines at the top of a help page (up to the first empty line)."""
    return page[:page.index("\n\n") + 1]


class OvogainTestCase(lumra_test.ProgramTestCase):
    def ovogain(self, *args):
        return self.run_program("ovogain", *args, cwd=self.tmp)

    def assertTopLevelUsage(self, stdout):
        out = stdout.decode()
        self.assertEqual(out[:len(USAGE)], USAGE)
        rest = out[len(USAGE):].split("\n")
        self.assertTrue(rest[0].startswith("Version: "), rest)
        self.assertTrue(rest[1].startswith("libyuv : "), rest)
        self.assertEqual(rest[2:], ["", ""])


class Dispatch(OvogainTestCase):
    def test_no_command(self):
        result = self.ovogain()
        self.assertFailsCleanly(result)
        self.assertEqual(result.stderr.decode(), "Command name missing\n")
        self.assertTopLevelUsage(result.stdout)

    def test_help_alone_prints_the_usage(self):
        result = self.ovogain("help")
        self.assertSucceeds(result)
        self.assertEqual(result.stderr, b"")
        self.assertTopLevelUsage(result.stdout)

    def test_unknown_commands(self):
        # Names match exactly; "help -h" asks for a command named -h.
        for args, name in ((("nosuch",), "nosuch"), (("Combine",), "Combine"),
                           (("help", "nosuch"), "nosuch"), (("help", "-h"), "-h"),
                           (("--help",), "--help")):
            result = self.ovogain(*args)
            self.assertFailsCleanly(result)
            self.assertEqual(result.stderr.decode(), "Unknown command %s\n" % name, args)
            self.assertTopLevelUsage(result.stdout)


class HelpPages(OvogainTestCase):
    def test_every_page_is_exact(self):
        # "help C" lists no -h line (no parse has run); "C -h" does, last.
        self.assertEqual(len(PAGES), 13)
        for key, expected in PAGES.items():
            result = self.ovogain(*key.split())
            self.assertSucceeds(result, key)
            self.assertEqual(result.stdout.decode(), expected, key)
            self.assertEqual(result.stderr, b"", key)

    def test_help_ignores_words_after_the_command(self):
        result = self.ovogain("help", "tonemap", "more", "-x")
        self.assertSucceeds(result)
        self.assertEqual(result.stdout.decode(), PAGES["help tonemap"])

    def test_help_option_wins_over_later_errors_but_not_earlier_ones(self):
        result = self.ovogain("tonemap", "a.avif", "b.png", "-h", "-d7")
        self.assertSucceeds(result)
        self.assertEqual(result.stdout.decode(), PAGES["tonemap -h"])
        result = self.ovogain("tonemap", "-d7", "-h")
        self.assertFailsCleanly(result)
        self.assertTrue(result.stdout.decode().startswith("Unexpected option value '7'"))


class RejectedCommandLines(OvogainTestCase):
    def test_parse_errors_print_the_message_and_the_usage_on_stdout(self):
        cases = [
            (("combine", "a.png", "b.png"),
             "Missing required positional argument: output_image.avif"),
            (("combine", "a.png", "b.png", "c.avif", "d"), "Unexpected command-line argument 'd'"),
            (("convert",), "Missing required positional argument: input_filename.jpg"),
            (("tonemap", "a.avif", "b.png", "--depth", "7"),
             "Missing expected argument for --depth"),
            (("tonemap", "a.avif", "b.png", "-d7"),
             "Unexpected option value '7' (expected one of: 0, 8, 10, 12) for --depth/-d"),
            (("tonemap", "a.avif", "b.png", "-y411"),
             "Unexpected option value '411' (expected one of: 444, 422, 420, 400) for --yuv/-y"),
            (("tonemap", "a.avif", "b.png", "-q", "50", "-q", "60"),
             "Argument --qcolor/-q specified multiple times"),
            (("tonemap", "a.avif", "b.png", "-q5x"),
             "Invalid conversion from '5x' to integer for --qcolor/-q"),
            (("tonemap", "a.avif", "b.png", "--headroom", "x"),
             "Missing expected argument for --headroom"),
            (("swapbase", "a.avif", "b.avif", "-jx"), "Invalid jobs value: x for --jobs/-j"),
            # Values that do not convert are not taken from the next word.
            (("combine", "a.png", "b.png", "c.avif", "--grid", "0x3"),
             "Missing expected argument for --grid"),
            (("combine", "a.png", "b.png", "c.avif", "--grid", "50000"),
             "Missing expected argument for --grid"),
            (("combine", "a.png", "b.png", "c.avif", "--cicp-base", "1/13"),
             "Missing expected argument for --cicp-base"),
            (("combine", "a.png", "b.png", "c.avif", "--clli-base", "70000,1"),
             "Missing expected argument for --clli-base"),
            (("combine", "a.png", "b.png", "c.avif", "--depth-gain-map", "16"),
             "Missing expected argument for --depth-gain-map"),
            (("combine", "a.png", "b.png", "c.avif", "--downscaling"),
             "Missing expected argument for --downscaling"),
            # extractgainmap has no --qalpha: the word is a third positional.
            (("extractgainmap", "a.avif", "b.png", "--qalpha", "5"),
             "Unexpected command-line argument '--qalpha'"),
            (("printmetadata", "a.avif", "--qcolor=5"),
             "Unexpected command-line argument '--qcolor=5'"),
        ]
        for args, message in cases:
            result = self.ovogain(*args)
            self.assertFailsCleanly(result)
            expected = message + "\n\n" + usage_lines(PAGES[args[0] + " -h"])
            self.assertEqual(result.stdout.decode(), expected, args)
            self.assertEqual(result.stderr, b"", args)

    def test_an_invalid_argument_result_prints_the_full_help(self):
        with open(self.path("notes.png"), "w") as f:
            f.write("not an image\n")
        result = self.ovogain("combine", "notes.png", "b.png", "c.avif")
        self.assertFailsCleanly(result)
        self.assertEqual(result.stderr.decode(), "Cannot determine input format: notes.png\n")
        self.assertEqual(result.stdout.decode(),
                         "Failed to read base image: Invalid argument\n" + PAGES["combine -h"])
        self.assertFalse(os.path.exists(self.path("c.avif")))

    def test_missing_avif_input(self):
        for command in ("tonemap", "swapbase", "extractgainmap"):
            result = self.ovogain(command, "missing.avif", "out.avif")
            self.assertFailsCleanly(result)
            self.assertEqual(result.stderr.decode(), "Cannot open file for read: missing.avif\n")
            self.assertEqual(result.stdout, b"", command)
        result = self.ovogain("printmetadata", "missing.avif")
        self.assertFailsCleanly(result)
        self.assertEqual(result.stderr.decode(), "Cannot open file for read: missing.avif\n")

    def test_non_avif_input_fails_in_parsing(self):
        with open(self.path("text.avif"), "w") as f:
            f.write("plain text, not an AVIF file\n")
        for args in (("tonemap", "text.avif", "out.png"), ("printmetadata", "text.avif")):
            result = self.ovogain(*args)
            self.assertFailsCleanly(result)
            self.assertRegex(result.stderr.decode(), r"^Failed to parse image: .+ \(.*\)\n$")
            self.assertEqual(result.stdout, b"")


class Convert(OvogainTestCase):
    def test_reports_that_it_is_unavailable_after_parsing(self):
        result = self.ovogain("convert", "a.jpg", "b.avif", "--swap-base", "-q", "90")
        self.assertFailsCleanly(result)
        self.assertEqual(
            result.stdout.decode(),
            "JPEG gainmap conversion unavailable because ovogain was not built with libxml2.\n")
        self.assertEqual(result.stderr, b"")
        self.assertFalse(os.path.exists(self.path("b.avif")))


if __name__ == "__main__":
    unittest.main()
