"""The entry and scale dialogs under Xvfb: their answers on standard output with the exit status."""

import unittest

import gui


class EntryTest(gui.GuiTestCase):
    def test_typed_text_is_the_answer(self):
        d = self.start("--entry", "--text=Name of the new album:", "--entry-text=Holiday ")
        self.keep_screenshot(d, "entry")
        d.keys("End")
        d.type("2026 ßü|x")
        d.keys("Return")
        self.assertAnswer(d, 0, "Holiday 2026 ßü|x\n")

    def test_hidden_empty_text_and_custom_ok(self):
        d = self.start("--entry", "--hide-text")
        d.window()
        d.keys("Return")
        self.assertAnswer(d, 0, "\n")
        d = self.start("--entry", "--hide-text", "--ok-label=_Go", "--entry-text=secret")
        d.window()
        d.keys("alt+g")
        self.assertAnswer(d, 0, "secret\n")

    def test_hidden_text_is_masked(self):
        # Two texts of one length look the same when hidden and differ when shown.
        def look(text, *extra):
            d = self.start("--entry", "--entry-text=" + text, *extra)
            _, _, pixels = d.settled_screenshot(self.path("entry.png"))
            d.keys("Escape")
            self.assertAnswer(d, 1, "")
            return pixels

        self.assertEqual(look("secret", "--hide-text"), look("public", "--hide-text"))
        self.assertNotEqual(look("secret"), look("public"))

    def test_cancel_closing_and_timeout_print_nothing(self):
        for keys, status in ((("Escape",), 1), (("alt+c",), 1), (("alt+n",), 1)):
            d = self.start("--entry", "--entry-text=x", "--cancel-label=_Never" if keys == ("alt+n",) else "--no-wrap")
            d.window()
            d.keys(*keys)
            self.assertAnswer(d, status, "")
        d = self.start("--entry", "--timeout=1")
        self.assertAnswer(d, 5, "")


class LostAnswerTest(gui.GuiTestCase):
    def test_an_answer_that_cannot_be_written_is_an_error(self):
        # A full standard output: the caller would otherwise read status 0 and no answer.
        for args in (["--entry", "--entry-text=album"], ["--scale", "--value=3"]):
            with open("/dev/full", "wb") as full:
                d = self.start(*args, stdout=full)
                d.window()
                d.keys("Return")
                status, _ = d.finish()
            self.assertEqual(status, 255, args)
            self.assertIn("Lumra-dialogs: cannot write the answer: No space left on device\n", d.stderr)


class ClosedDescriptorTest(gui.GuiTestCase):
    """Started with a standard descriptor closed, the dialog never hands its number to the display
    connection: the answer fails to reach a closed output, and nothing waits on a closed error."""

    def assertNoSocketAmongStandardDescriptors(self, d):
        d.window()
        for fd, target in enumerate(d.standard_descriptors()):
            self.assertFalse(target.startswith("socket:"), "descriptor %d is %s" % (fd, target))

    def test_answers_to_a_closed_output_fail(self):
        for args in (["--scale", "--value=40"], ["--entry", "--entry-text=album"],
                     ["--list", "--column=Name", "a", "b"]):
            with self.subTest(args=args):
                d = self.start(*args, closed=(1,))
                self.assertNoSocketAmongStandardDescriptors(d)
                d.keys("Return")
                status, _ = d.finish()
                self.assertEqual(status, 255, d.stderr)
                self.assertEqual(d.stderr.count("Lumra-dialogs: cannot write the answer: Bad file descriptor\n"), 1,
                                 d.stderr)

    def test_a_question_answered_ok_writes_nothing_and_succeeds(self):
        d = self.start("--question", "--text=Go?", closed=(1,))
        self.assertNoSocketAmongStandardDescriptors(d)
        d.keys("Return")
        self.assertEqual(d.finish()[0], 0, d.stderr)

    def test_file_selection_ends_at_its_timeout(self):
        for closed in ((2,), (0,), (0, 1, 2)):
            with self.subTest(closed=closed):
                d = self.start("--file-selection", "--timeout=2", closed=closed)
                self.assertNoSocketAmongStandardDescriptors(d)
                self.assertEqual(d.finish()[0], 5, d.stderr)


class ScaleTest(gui.GuiTestCase):
    def test_values(self):
        for args, keys, answer in ((["--value=5"], ("Right", "Return"), "6\n"),
                                   (["--max-value=10", "--value=20"], ("Return",), "10\n"),
                                   (["--value=7.9"], ("Return",), "7\n"),
                                   (["--min-value=-10", "--value=-2.5"], ("Return",), "-2\n"),
                                   (["--value=10", "--step=5"], ("Page_Down", "Return"), "60\n"),
                                   (["--min-value=-1e300", "--max-value=1e300", "--value=1e200"], ("Return",),
                                    "2147483647\n")):
            d = self.start("--scale", *args)
            d.window()
            d.keys(*keys)
            self.assertAnswer(d, 0, answer)

    def test_extremes_that_are_accepted_reach_the_toolkit_without_complaint(self):
        # Equal limits, the largest window beside a negative size, a huge but finite step.
        for args, answer in ((["--min-value=5", "--max-value=5", "--value=9"], "5\n"),
                             (["--width=32767", "--height=-5", "--value=3"], "3\n"),
                             (["--height=32767", "--width=-2147483648", "--value=4"], "4\n"),
                             (["--min-value=-1e300", "--max-value=1e300", "--step=1e307", "--value=-7.5"],
                              "-7\n")):
            d = self.start("--scale", *args)
            d.window()
            d.keys("Return")
            self.assertAnswer(d, 0, answer)
            self.assertNotIn("CRITICAL", d.stderr, args)
            self.assertNotIn("WARNING", d.stderr, args)

    def test_screenshot_and_cancel(self):
        d = self.start("--scale", "--text=Quality", "--value=85")
        self.keep_screenshot(d, "scale")
        d.keys("Escape")
        self.assertAnswer(d, 1, "")


if __name__ == "__main__":
    unittest.main()
