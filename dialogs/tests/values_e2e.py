"""The dialogs that answer with a value, under Xvfb: entry, list (plain, check and radio), scale and
file selection. Each answer is judged on standard output with the exit status."""

import os
import unittest

import gui

ROWS = ["a1", "b1", "c1", "a2", "b2", "c2", "a3", "b3", "c3"]
COLUMNS = ["--column=A", "--column=B", "--column=C"]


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

    def test_cancel_closing_and_timeout_print_nothing(self):
        for keys, status in ((("Escape",), 1), (("alt+c",), 1), (("alt+n",), 1)):
            d = self.start("--entry", "--entry-text=x", "--cancel-label=_Never" if keys == ("alt+n",) else "--no-wrap")
            d.window()
            d.keys(*keys)
            self.assertAnswer(d, status, "")
        d = self.start("--entry", "--timeout=1")
        self.assertAnswer(d, 5, "")


class ListTest(gui.GuiTestCase):
    def test_plain_list_prints_the_print_column_of_the_chosen_row(self):
        for extra, keys, answer in (([], ("Down", "Return"), "a2\n"),
                                    (["--print-column=3"], ("Down", "Down", "alt+o"), "c3\n"),
                                    (["--print-column=ALL", "--separator=;"], ("Return",), "a1;b1;c1\n"),
                                    (["--hide-column=2", "--print-column=2"], ("Return",), "b1\n"),
                                    (["--hide-header", "--hide-column=9"], ("Return",), "a1\n")):
            d = self.start("--list", *COLUMNS, *extra, *ROWS, "leftover")
            d.window()
            d.keys(*keys)
            self.assertAnswer(d, 0, answer)

    def test_multiple_selection_with_all_columns(self):
        d = self.start("--list", "--multiple", "--print-column=ALL", "--text=Pick the exports:", *COLUMNS, *ROWS)
        d.window()
        d.keys("ctrl+a")
        self.keep_screenshot(d, "list")
        d.keys("alt+o")
        self.assertAnswer(d, 0, "|".join(ROWS) + "\n")

    def test_check_list(self):
        rows = ["TRUE", "x", "xx", "FALSE", "y", "yy", "true", "z", "zz"]
        columns = ["--column=Use", "--column=Name", "--column=Detail"]
        # The default print column names the toggle, which holds no text: the first text column
        # is printed instead.
        d = self.start("--list", "--checklist", *columns, *rows)
        d.window()
        d.keys("Down", "space")  # turns y on
        self.keep_screenshot(d, "checklist")
        d.keys("alt+o")
        self.assertAnswer(d, 0, "x|y|z\n")
        for extra, answer in ((["--print-column=2"], "x|z\n"), (["--print-column=3"], "xx|zz\n"),
                              (["--print-column=ALL", "--separator=,"], "x,xx,z,zz\n")):
            d = self.start("--list", "--checklist", *columns, *extra, *rows)
            d.window()
            d.keys("alt+o")
            self.assertAnswer(d, 0, answer)
        d = self.start("--list", "--checklist", *columns, "FALSE", "x", "xx")
        d.window()
        d.keys("alt+o")
        self.assertAnswer(d, 0, "\n")

    def test_radio_list_keeps_one_row_on(self):
        rows = ["TRUE", "a", "TRUE", "b", "FALSE", "c"]
        d = self.start("--list", "--radiolist", "--column=Pick", "--column=Size", *rows)
        d.window()
        self.keep_screenshot(d, "radiolist")
        d.keys("alt+o")
        self.assertAnswer(d, 0, "a\n")
        d = self.start("--list", "--radiolist", "--column=Pick", "--column=Size", *rows)
        d.window()
        d.keys("Down", "Down", "space")
        d.keys("alt+o")
        self.assertAnswer(d, 0, "c\n")

    def test_missing_columns(self):
        for args, message in ((["--list", "a"], "Lumra-dialogs: --list requires --column\n"),
                              (["--list", "--checklist", "--column=x", "TRUE"],
                               "Lumra-dialogs: --checklist/--radiolist need a toggle column followed by at least "
                               "one more\n")):
            d = self.start(*args)
            status, out = d.finish()
            self.assertEqual((status, out), (255, ""))
            self.assertTrue(d.stderr.endswith(message), d.stderr)

    def test_cancel(self):
        d = self.start("--list", *COLUMNS, *ROWS)
        d.window()
        d.keys("Escape")
        self.assertAnswer(d, 1, "")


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

    def test_screenshot_and_cancel(self):
        d = self.start("--scale", "--text=Quality", "--value=85")
        self.keep_screenshot(d, "scale")
        d.keys("Escape")
        self.assertAnswer(d, 1, "")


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
