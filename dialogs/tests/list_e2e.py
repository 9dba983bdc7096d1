"""The list dialog under Xvfb, plain, check and radio: the printed cells of the chosen rows."""

import unittest

import gui

ROWS = ["a1", "b1", "c1", "a2", "b2", "c2", "a3", "b3", "c3"]
COLUMNS = ["--column=A", "--column=B", "--column=C"]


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


if __name__ == "__main__":
    unittest.main()
