"""The file chooser under Xvfb: opening, saving, folders, filters and several files."""

import os
import unittest

import gui


class FileSelectionTest(gui.GuiTestCase):
    def setUp(self):
        super().setUp()
        self.folder = self.path("photos")
        os.makedirs(os.path.join(self.folder, "sub"))
        for name in ("one.png", "two.png", "notes.txt"):
            with open(os.path.join(self.folder, name), "w") as f:
                f.write("x")

    def test_open_a_named_file(self):
        d = self.start("--file-selection", "--filename=photos/two.png", "--file-filter=Images | *.png *.jpg",
                       "--file-filter=All", cwd=self.tmp)
        self.keep_screenshot(d, "file-selection")
        d.keys("Return")
        self.assertAnswer(d, 0, os.path.join(self.folder, "two.png") + "\n")

    def test_save_proposes_the_name_in_its_folder(self):
        d = self.start("--file-selection", "--save", "--multiple", "--filename=new.png", cwd=self.folder)
        d.window()
        d.keys("Return")
        self.assertAnswer(d, 0, os.path.join(self.folder, "new.png") + "\n")

    def test_folder(self):
        d = self.start("--file-selection", "--directory", "--filename=" + os.path.join(self.folder, "sub"))
        d.window()
        d.keys("Return")
        self.assertAnswer(d, 0, os.path.join(self.folder, "sub") + "\n")

    def test_two_files_with_a_separator(self):
        folder = self.path("multi")
        os.makedirs(folder)
        for name in ("a.png", "b.png", "c.txt"):
            with open(os.path.join(folder, name), "w") as f:
                f.write("x")
        d = self.start("--file-selection", "--multiple", "--separator=;", "--filename=" +
                       os.path.join(folder, "a.png"), "--file-filter=Images|*.png")
        d.window()
        # Select all that the first filter lets through: c.txt is not shown.
        d.keys("ctrl+a", "alt+o")
        self.assertAnswer(d, 0, ";".join(os.path.join(folder, n) for n in ("a.png", "b.png")) + "\n")

    def test_cancel(self):
        d = self.start("--file-selection", "--filename=" + self.folder)
        d.window()
        d.keys("Escape")
        self.assertAnswer(d, 1, "")


if __name__ == "__main__":
    unittest.main()
