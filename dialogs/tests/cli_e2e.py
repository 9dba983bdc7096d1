"""Lumra-dialogs without a dialog: help, usage, version, bad command lines and a missing display."""

import os
import unittest

import lumra_test as lt

USAGE = b"""Usage: Lumra-dialogs <dialog> [options] [rows...]

Shows one dialog of the Lumra photo editor and reports the answer. Dialogs:
  --info | --warning | --error | --question   message dialogs
  --progress        read percentages ("NN") and labels ("# text") on stdin
  --file-selection  print the chosen path(s) to stdout
  --entry           print the entered text to stdout
  --list            print the selected row(s) to stdout
  --scale           print the chosen value to stdout

Common options: --title= --text= --width= --height= --ok-label=
  --cancel-label= --timeout= --no-wrap --no-markup
--progress:  --percentage= --pulsate --auto-close --auto-kill --no-cancel
--file-selection:  --save --directory --multiple --separator= --filename=
  --file-filter="Name | *.ext *.ext2" (repeatable) --confirm-overwrite
--entry:  --entry-text= --hide-text
--list:  --column= (repeatable) --checklist --radiolist --multiple
  --print-column=N|ALL --hide-column=N --hide-header --separator=
--scale:  --value= --min-value= --max-value= --step=

Exit status: 0 OK/yes, 1 cancel/no/closed, 5 timeout, 255 error.
"""


def no_display_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(GDK_BACKEND="x11", LANG="C.UTF-8")
    env.update(extra)
    return env


class CommandLineTest(lt.ProgramTestCase):
    def dialogs(self, *args, env=None):
        return lt.run([lt.program("Lumra-dialogs"), *args], env=env or no_display_env(), timeout=60)

    def test_help_usage_and_version(self):
        for args in (["--help"], ["--usage"], ["--help-all"], ["--help=yes"], ["--info", "--help", "--bogus"]):
            result = self.dialogs(*args)
            self.assertSucceeds(result, args)
            self.assertEqual(result.stdout, USAGE, args)
            self.assertEqual(result.stderr, b"")
        for args in (["--version"], ["--error", "--version"], ["--version=x"]):
            result = self.dialogs(*args)
            self.assertSucceeds(result, args)
            self.assertEqual(result.stdout, b"Lumra-dialogs\n", args)
            self.assertEqual(result.stderr, b"", args)

    def test_no_dialog_kind_prints_usage_on_stderr(self):
        for args in ([], ["--title=x", "row"]):
            result = self.dialogs(*args)
            self.assertFailsCleanly(result, 255)
            self.assertEqual(result.stdout, b"")
            self.assertEqual(result.stderr, USAGE, args)

    def test_bad_command_lines(self):
        cases = [
            (["--info", "--error"], "only one dialog type can be given"),
            (["--info=yes"], "option --info does not take a value"),
            (["--info", "--modal=1"], "option --modal does not take a value"),
            (["--info", "--title"], "option --title requires a value"),
            (["--info", "--width="], "invalid number for --width: "),
            (["--info", "--width=12px"], "invalid number for --width: 12px"),
            (["--info", "--timeout=2147483648"], "invalid number for --timeout: 2147483648"),
            (["--info", "--width=4294967297"], "invalid number for --width: 4294967297"),
            (["--scale", "--value=abc"], "invalid number for --value: abc"),
            # Values the toolkit cannot take are refused before any window exists.
            (["--scale", "--value=nan"], "invalid number for --value: nan"),
            (["--scale", "--min-value=-inf"], "invalid number for --min-value: -inf"),
            (["--scale", "--max-value=INFINITY"], "invalid number for --max-value: INFINITY"),
            (["--scale", "--step=inf"], "invalid number for --step: inf"),
            (["--scale", "--step=1e308"], "invalid number for --step: 1e308"),
            (["--scale", "--max-value=1e999"], "invalid number for --max-value: 1e999"),
            (["--scale", "--min-value=200"], "the minimum value 200 is greater than the maximum value 100"),
            (["--scale", "--min-value=-0.5", "--max-value=-1.25"],
             "the minimum value -0.5 is greater than the maximum value -1.25"),
            (["--scale", "--width=2147483647"], "invalid number for --width: 2147483647"),
            (["--info", "--height=32768"], "invalid number for --height: 32768"),
            (["--list", "--print-column=0"], "invalid value for --print-column: 0"),
            (["--list", "--print-column=All"], "invalid value for --print-column: All"),
            (["--info", "--bogus=1"], "unknown option --bogus"),
            (["--info", "--=1"], "unknown option --"),
            (["--bogus", "--version"], "unknown option --bogus"),
        ]
        for args, message in cases:
            result = self.dialogs(*args)
            self.assertFailsCleanly(result, 255)
            self.assertEqual(result.stdout, b"", args)
            self.assertEqual(result.stderr.decode(), "Lumra-dialogs: %s\n" % message, args)

    def test_no_display_is_an_error_not_a_cancel(self):
        for env in (no_display_env(), no_display_env(DISPLAY=":4093")):
            for kind in ("--question", "--progress", "--list"):
                result = self.dialogs(kind, env=env)
                self.assertFailsCleanly(result, 255)
                self.assertEqual(result.stdout, b"")
                self.assertTrue(result.stderr.endswith(b"Lumra-dialogs: cannot open display\n"), result.stderr)


if __name__ == "__main__":
    unittest.main()
