"""Standard input and output through the file helpers: byte-exact in both directions, also for
bytes a text-mode stream would translate, and a full device is a failure."""

import os
import random
import subprocess
import unittest

import lumra_test

COPY = os.environ["JXL_TOOLS_COPY"]


class StdioRoundTrip(lumra_test.ProgramTestCase):
    def payload(self, n):
        rng = random.Random(n)
        # Line ends, ^Z and NUL are what a translating stream would damage.
        head = b"\r\n\n\r\x1a\x00\xff"
        return (head + bytes(rng.getrandbits(8) for _ in range(n)))[:n]

    def test_pipe_to_pipe_is_byte_exact(self):
        for n in (0, 1, 16383, 16384, 32768, 100003):
            data = self.payload(n)
            result = lumra_test.run([COPY, "-", "-"], stdin=data)
            self.assertSucceeds(result, "size %d" % n)
            self.assertEqual(result.stdout, data, "size %d" % n)

    def test_redirected_regular_file_on_stdin(self):
        data = self.payload(40000)
        path = self.path("in.bin")
        with open(path, "wb") as f:
            f.write(data)
        with open(path, "rb") as f:
            result = subprocess.run([COPY, "-", "-"], stdin=f, capture_output=True, timeout=60)
        self.assertSucceeds(result)
        self.assertEqual(result.stdout, data)

    def test_second_write_to_stdout_appends(self):
        data = self.payload(5000)
        result = lumra_test.run([COPY, "-", "-", "-"], stdin=data)
        self.assertSucceeds(result)
        self.assertEqual(result.stdout, data + data)

    def test_stdin_to_file_and_back(self):
        data = self.payload(70000)
        out = self.path("out.bin")
        self.assertSucceeds(lumra_test.run([COPY, "-", out], stdin=data))
        with open(out, "rb") as f:
            self.assertEqual(f.read(), data)
        result = lumra_test.run([COPY, out, "-"])
        self.assertSucceeds(result)
        self.assertEqual(result.stdout, data)

    def test_stdout_on_full_device_fails(self):
        for n in (10, 1 << 20):
            with open("/dev/full", "wb") as full:
                result = subprocess.run([COPY, "-", "-"], input=self.payload(n), stdout=full,
                                        stderr=subprocess.PIPE, timeout=60)
            self.assertFailsCleanly(result)
            self.assertIn(b"Could not write to file\nError: No space left on device",
                          result.stderr)


if __name__ == "__main__":
    unittest.main()
