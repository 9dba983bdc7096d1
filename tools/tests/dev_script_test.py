"""The ./dev entry script, run on a copy in native mode with a stand-in cmake that records its
arguments: what it configures, and that rewriting it during a run does not derail the run."""

import os
import shutil
import subprocess
import time
import unittest

import lumra_test

FAKE_CMAKE = """#!/bin/sh
echo "$*" >> "$CMAKE_LOG"
"""


class DevScript(lumra_test.ProgramTestCase):
    def setUp(self):
        super().setUp()
        self.repo = self.path("repo")
        os.makedirs(os.path.join(self.repo, "tools"))
        self.dev = os.path.join(self.repo, "dev")
        shutil.copy(os.path.join(lumra_test.SOURCE, "dev"), self.dev)
        shutil.copy(os.path.join(lumra_test.SOURCE, "tools", "buildroot-packages.txt"),
                    os.path.join(self.repo, "tools"))
        fake_bin = self.path("bin")
        os.makedirs(fake_bin)
        with open(os.path.join(fake_bin, "cmake"), "w") as f:
            f.write(FAKE_CMAKE)
        os.chmod(os.path.join(fake_bin, "cmake"), 0o755)
        self.log = self.path("cmake.log")
        self.env = dict(os.environ, LUMRA_MODE="native", LUMRA_BUILD_DIR="shared",
                        CMAKE_LOG=self.log, PATH=fake_bin + os.pathsep + os.environ["PATH"])
        self.env.pop("LUMRA_CMAKE_ARGS", None)

    def configure_lines(self):
        with open(self.log) as f:
            return [line for line in f.read().splitlines() if not line.startswith("--build")]

    def test_each_flavour_sets_the_sanitizers_in_a_shared_build_dir(self):
        for args, want in ((["--asan"], "-DLUMRA_SANITIZE=ON"), ([], "-DLUMRA_SANITIZE=OFF")):
            result = lumra_test.run([self.dev, "build", *args], env=self.env, cwd=self.repo)
            self.assertSucceeds(result, " ".join(args))
            self.assertIn(want, self.configure_lines()[-1].split(), args)

    def test_fuzz_refuses_bad_options_before_configuring(self):
        for args in (["--seconds", "0"], ["--jobs", "two"], ["--seconds"], ["--fork=4"]):
            result = lumra_test.run([self.dev, "fuzz", *args], env=self.env, cwd=self.repo)
            self.assertEqual(result.returncode, 1, args)
            self.assertIn(b"dev: error:", result.stderr, args)
        self.assertFalse(os.path.exists(self.log), "cmake ran")

    def test_rewriting_the_script_during_a_run_does_not_derail_it(self):
        run = subprocess.Popen([self.dev, "exec", "sleep", "1"], env=self.env, cwd=self.repo,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(0.4)
        # Rewritten in place (same file), every offset shifted, as an editor saving it would.
        with open(self.dev, "r+") as f:
            text = f.read()
            f.seek(0)
            f.write("# a comment line that moves the rest of the script along\n" * 20 + text)
        out, err = run.communicate(timeout=60)
        self.assertEqual(run.returncode, 0, err.decode(errors="replace"))
        self.assertNotIn(b"syntax error", err)


if __name__ == "__main__":
    unittest.main()
