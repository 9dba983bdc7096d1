"""Running Lumra-dialogs for real: a private Xvfb per test (no window manager), windows found by
their title with xdotool, keys sent through XTEST, screenshots taken with ImageMagick."""

import os
import re
import select
import subprocess
import time
import uuid

import lumra_test as lt

SCREENSHOTS = os.path.join(os.path.dirname(lt.BIN), "dialogs-screenshots")
STARTUP_TIMEOUT = 60 if lt.SANITIZED else 20  # seconds until a window shows
EXIT_TIMEOUT = 60 if lt.SANITIZED else 20


class Display:
    """An Xvfb server on a display number it picks itself (-displayfd), so parallel tests never
    collide. It never resets (-noreset): by default the server resets when its last client leaves,
    as between two dialogs of one test, and drops a connection that xdotool makes meanwhile."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise RuntimeError("Xvfb did not report its display")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError("Xvfb ended before reporting its display")
                number += chunk
        except BaseException:
            self.close()
            raise
        finally:
            os.close(read_end)
        self.name = ":" + number.decode().strip()

    def close(self):
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()


class Dialog:
    """One running Lumra-dialogs process."""

    def __init__(self, case, args, title, stdin, env, program, cwd=None, stdout=subprocess.PIPE, closed=()):
        """`closed`: standard descriptors the dialog starts without, as a careless caller leaves them."""
        self.case = case
        self.title = title
        self.env = env
        streams = [stdin, stdout, subprocess.PIPE]
        for fd in closed:
            streams[fd] = subprocess.DEVNULL
        self.process = subprocess.Popen([program, *map(str, args)], stdin=streams[0], stdout=streams[1],
                                        stderr=streams[2], env=env, cwd=cwd,
                                        preexec_fn=(lambda: [os.close(fd) for fd in closed]) if closed else None)
        self._window = None
        self.result = None

    def xdotool(self, *args, timeout=STARTUP_TIMEOUT):
        result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, env=self.env, timeout=timeout)
        if result.returncode != 0:
            raise AssertionError("xdotool %s failed: %s" % (args, result.stderr.decode(errors="replace")))
        return result.stdout.decode()

    def window(self):
        """The dialog's window id, waiting until it is mapped."""
        if self._window is None:
            try:
                found = self.xdotool("search", "--sync", "--onlyvisible", "--name", "^%s$" % re.escape(self.title))
            except subprocess.TimeoutExpired:
                self.process.kill()
                out, err = self.process.communicate()
                raise AssertionError("no window titled %r (status %s): %s" % (
                    self.title, self.process.returncode, err.decode(errors="replace")))
            self._window = found.split()[0]
        return self._window

    def focus(self):
        self.xdotool("windowfocus", "--sync", self.window())

    def keys(self, *keys):
        """Keys in order to the focused dialog, e.g. "Return", "alt+o", "ctrl+a"."""
        self.focus()
        self.xdotool("key", "--delay", "30", *keys)

    def type(self, text):
        self.focus()
        self.xdotool("type", "--delay", "30", text)

    def standard_descriptors(self):
        """What the running dialog's descriptors 0 to 2 refer to, as /proc names them."""
        return [os.readlink("/proc/%d/fd/%d" % (self.process.pid, fd)) for fd in range(3)]

    def running(self):
        return self.process.poll() is None

    def finish(self, timeout=EXIT_TIMEOUT):
        """Waits for the exit and returns (status, stdout text); checks stderr for faults."""
        try:
            out, err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            out, err = self.process.communicate()
            raise AssertionError("the dialog %r did not end: %s" % (self.title, err.decode(errors="replace")))
        stderr = err.decode(errors="replace") if err is not None else ""
        self.case.assertNotIn("AddressSanitizer", stderr)
        self.case.assertNotIn("LeakSanitizer", stderr)
        self.case.assertNotIn("runtime error:", stderr)
        self.case.assertNotIn("CRITICAL", stderr)
        self.stderr = stderr
        return self.process.returncode, out.decode(errors="replace") if out is not None else ""

    def screenshot(self, path):
        """The window as a PNG file."""
        result = subprocess.run(["import", "-window", self.window(), path], capture_output=True, env=self.env,
                                timeout=60)
        if result.returncode != 0:
            raise AssertionError("import failed: " + result.stderr.decode(errors="replace"))
        return path

    def settled_screenshot(self, path, condition=None, timeout=STARTUP_TIMEOUT):
        """A screenshot once the window is drawn: two equal shots in a row that show more than one
        colour (and meet the condition, given the RGB pixels), polling until the timeout."""
        deadline = time.monotonic() + timeout
        previous = None
        while True:
            self.screenshot(path)
            width, height, pixels = rgb_pixels(path)
            drawn = len(set(pixels[i:i + 3] for i in range(0, len(pixels), 3 * 97))) > 1
            if drawn and pixels == previous and (condition is None or condition(width, height, pixels)):
                return width, height, pixels
            previous = pixels
            if time.monotonic() > deadline:
                raise AssertionError("the window %r never showed what was expected" % self.title)
            time.sleep(0.1)


def rgb_pixels(path):
    """(width, height, RGB bytes) of an image, read by ImageMagick."""
    size = lt.magick("identify", "-format", "%w %h", path).decode().split()
    return int(size[0]), int(size[1]), lt.magick(path, "-depth", "8", "rgb:-")


def most_common_colour(pixels):
    counts = {}
    for i in range(0, len(pixels), 3 * 7):
        key = pixels[i:i + 3]
        counts[key] = counts.get(key, 0) + 1
    return tuple(max(counts, key=counts.get))


class GuiTestCase(lt.ProgramTestCase):
    """Each test gets its own display, a scratch folder and a settings folder of its own."""

    def setUp(self):
        super().setUp()
        self.display = Display()
        self.addCleanup(self.display.close)
        self.dialogs = []
        self.addCleanup(self._stop_dialogs)
        self.home = self.path("home")
        os.makedirs(self.home)

    def _stop_dialogs(self):
        for d in self.dialogs:
            if d.running():
                d.process.kill()
            d.process.communicate()

    def environment(self, **extra):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "LOCALAPPDATA", "LUMRA_SETTINGS", "XDG_CONFIG_HOME"):
            env.pop(name, None)
        env.update(DISPLAY=self.display.name, GDK_BACKEND="x11", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_RUNTIME_DIR=self.home, NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory",
                   GTK_MODULES="")
        env.pop("GTK_THEME", None)
        env.update(extra)
        return env

    def start(self, *args, title=None, stdin=subprocess.DEVNULL, env=None, program=None, cwd=None,
              stdout=subprocess.PIPE, closed=()):
        """Starts a dialog with a unique title (unless the arguments carry their own)."""
        if title is None:
            title = "%s-%s" % (self.id().rsplit(".", 1)[-1], uuid.uuid4().hex[:6])
            args = ("--title=" + title, *args)
        d = Dialog(self, args, title, stdin, env or self.environment(), program or lt.program("Lumra-dialogs"),
                   cwd, stdout, closed)
        self.dialogs.append(d)
        return d

    def keep_screenshot(self, dialog, name):
        """Saves the settled window under the build folder for a person to look at."""
        os.makedirs(SCREENSHOTS, exist_ok=True)
        path = os.path.join(SCREENSHOTS, name + ".png")
        dialog.settled_screenshot(path)
        return path

    def assertAnswer(self, dialog, status, stdout):
        got_status, got_stdout = dialog.finish()
        self.assertEqual((got_status, got_stdout), (status, stdout), dialog.stderr)
