"""Message dialogs under Xvfb: the buttons and their mnemonics, the default answer, closing, and the
timeout."""

import unittest

import gui


class MessageTest(gui.GuiTestCase):
    def test_each_kind_answers_with_its_default_button(self):
        for kind, text in (("--info", "Saved <b>12</b> files.\\nAll went well."),
                           ("--warning", "Disk nearly full"),
                           ("--error", "Cannot read <i>photo.cr2</i>"),
                           ("--question", "Overwrite the edits of <b>photo.cr2</b>?")):
            d = self.start(kind, "--text=" + text)
            self.keep_screenshot(d, kind[2:])
            d.keys("Return")
            self.assertAnswer(d, 0, "")

    def test_closing_is_no(self):
        for kind in ("--question", "--info"):
            d = self.start(kind, "--text=Close me")
            d.window()
            d.keys("Escape")
            self.assertAnswer(d, 1, "")

    def test_custom_labels_and_their_mnemonics(self):
        for key, status in (("alt+p", 0), ("alt+s", 1), ("alt+y", None)):
            d = self.start("--question", "--text=Go on?", "--ok-label=_Proceed", "--cancel-label=_Stop")
            d.window()
            if status is None:
                # The default Yes label is gone: its mnemonic does nothing, Escape still closes.
                d.keys(key, "Escape")
                self.assertAnswer(d, 1, "")
            else:
                d.keys(key)
                self.assertAnswer(d, status, "")
        d = self.start("--info", "--text=Done", "--ok-label=_Understood")
        d.window()
        d.keys("alt+u")
        self.assertAnswer(d, 0, "")

    def test_text_forms_show_without_complaint(self):
        # Invalid markup is shown literally, --no-markup shows tags as text, a trailing backslash
        # stays: none of them may upset the toolkit (finish() fails on CRITICAL lines).
        for args in (["--text=<b>unclosed"], ["--no-markup", "--text=<b>bold</b>"], ["--text=end\\"],
                     ["--text="], ["--no-wrap", "--width=300", "--text=" + "long words " * 30]):
            d = self.start("--info", *args)
            d.window()
            d.keys("Return")
            self.assertAnswer(d, 0, "")

    def test_timeout(self):
        d = self.start("--warning", "--text=Waiting", "--timeout=1")
        d.window()
        self.assertAnswer(d, 5, "")


if __name__ == "__main__":
    unittest.main()
