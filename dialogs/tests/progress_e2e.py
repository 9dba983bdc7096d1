"""The progress dialog under Xvfb, fed through a fifo: percentages move the bar, "#" lines change the
label, 100 and above or the end of input finish, --auto-close ends the dialog. The bar and the OK
button are judged from screenshots."""

import os
import subprocess
import time
import unittest

import gui

FILL = (21, 83, 158)  # the bar's fill in the dark theme


def near(pixel, colour, tolerance=16):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def bar_fraction(width, height, pixels):
    """How much of the bar is filled: columns showing the fill colour over the bar's width (the
    content border is 12 pixels on each side)."""
    columns = set()
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        for x in range(width):
            if near(row[x * 3:x * 3 + 3], FILL):
                columns.add(x)
    return len(columns) / (width - 24)


def ok_active(width, height, pixels):
    """Whether the OK button (the right one) shows its label in the bright, sensitive colour."""
    bright = 0
    for y in range(height - 40, height):
        for x in range(int(width * 0.78), width):
            p = pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]
            bright += all(c >= 225 for c in p)
    return bright > 10


class Fifo:
    def __init__(self, path):
        os.mkfifo(path)
        self.reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        os.set_blocking(self.reader, True)
        self.writer = open(path, "wb", buffering=0)

    def write(self, data):
        self.writer.write(data)

    def close(self):
        if not self.writer.closed:
            self.writer.close()


class ProgressTest(gui.GuiTestCase):
    def start_fed(self, *args):
        self.fifos = getattr(self, "fifos", 0) + 1
        fifo = Fifo(self.path("progress-%d.fifo" % self.fifos))
        self.addCleanup(fifo.close)
        d = self.start("--progress", *args, stdin=fifo.reader)
        os.close(fifo.reader)
        return d, fifo

    def wait_bar(self, d, fraction, active=False, shot=None):
        def condition(w, h, px):
            return abs(bar_fraction(w, h, px) - fraction) < 0.03 and ok_active(w, h, px) == active
        return d.settled_screenshot(shot or self.path("shot.png"), condition)

    def test_lines_move_the_bar_and_hundred_finishes(self):
        d, fifo = self.start_fed("--text=Importing")
        fifo.write(b"10\n")
        self.wait_bar(d, 0.10)
        fifo.write(b"70 \r\n")
        _, _, before = self.wait_bar(d, 0.70)
        fifo.write(b"garbage\n-5\n 20\n20%\n")
        fifo.write(b"007\n")
        self.wait_bar(d, 0.07)
        # A "#" line replaces the label: the top of the window changes, the bar stays.
        fifo.write(b"#   Converting <b>photo.cr2</b>\\tnow\n55\n")
        _, _, after = self.wait_bar(d, 0.55)
        fifo.write(b"150\n")
        width, height, _ = self.wait_bar(d, 1.0, active=True)
        top = slice(0, width * 3 * 30)
        self.assertNotEqual(before[top], after[top])
        self.keep_screenshot(d, "progress")
        d.keys("Return")  # OK is active and has the focus; the input is still open
        self.assertAnswer(d, 0, "")

    def test_end_of_input_finishes_and_a_last_partial_line_counts(self):
        d, fifo = self.start_fed("--no-cancel")
        fifo.write(b"42")
        fifo.close()
        self.wait_bar(d, 0.42, active=True)
        d.keys("Return")
        self.assertAnswer(d, 0, "")

    def test_auto_close(self):
        for line in (b"100\n", b"250\n", b"99999999999999999999\n"):
            d, fifo = self.start_fed("--auto-close", "--text=Working")
            fifo.write(b"20\n# half way\n" + line)
            self.assertAnswer(d, 0, "")  # the fifo is still open: the number closed the dialog
            fifo.close()
        for stdin in (subprocess.DEVNULL,):
            d = self.start("--progress", "--auto-close", stdin=stdin)
            self.assertAnswer(d, 0, "")

    def test_ok_waits_for_the_end_and_cancel_or_closing_give_one(self):
        for keys in (("alt+o", "Escape"), ("alt+c",), ("Escape",)):
            d, fifo = self.start_fed()
            fifo.write(b"30\n")
            self.wait_bar(d, 0.30)
            d.keys(*keys)
            self.assertAnswer(d, 1, "")
            fifo.close()

    def test_starting_percentage_is_clamped_and_does_not_finish(self):
        for value, fraction in (("250", 1.0), ("-3", 0.0)):
            d, fifo = self.start_fed("--percentage=" + value)
            self.wait_bar(d, fraction, active=False)
            d.keys("Escape")
            self.assertAnswer(d, 1, "")
            fifo.close()

    def test_pulsating_bar_ignores_numbers_and_stops_at_the_end(self):
        d, fifo = self.start_fed("--pulsate", "--no-cancel", "--text=Scanning")
        fifo.write(b"100\n# still scanning\n")
        # The input ends only once the block shows (a slow start could otherwise finish the
        # dialog before the first pulse): the number left the bar partly empty and OK inactive.
        shot = self.path("pulse.png")
        deadline = time.monotonic() + gui.STARTUP_TIMEOUT
        while True:
            d.window()
            d.screenshot(shot)
            width, height, pixels = gui.rgb_pixels(shot)
            if 0 < bar_fraction(width, height, pixels) < 0.5 and not ok_active(width, height, pixels):
                break
            self.assertLess(time.monotonic(), deadline, "the pulsing block never showed")
            time.sleep(0.1)
        fifo.close()
        # Settled means the pulsing stopped; a full bar would mean the number was taken.
        d.settled_screenshot(self.path("shot.png"),
                             lambda w, h, px: ok_active(w, h, px) and 0 < bar_fraction(w, h, px) < 0.5)
        d.keys("Return")
        self.assertAnswer(d, 0, "")
        d, fifo = self.start_fed("--pulsate", "--auto-close")
        fifo.write(b"100\n")
        fifo.close()
        self.assertAnswer(d, 0, "")

    def test_timeout(self):
        d, fifo = self.start_fed("--timeout=1")
        fifo.write(b"5\n")
        self.assertAnswer(d, 5, "")


if __name__ == "__main__":
    unittest.main()
