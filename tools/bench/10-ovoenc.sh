#!/usr/bin/env bash
# ovoenc: how much of a run is ovoenc's own work (reading and converting the input, the search's
# bookkeeping, writing) against the codec's encode passes, for one large PNG encoded once and with
# a target-size search (goal: own work a small fraction; the search at most 7 passes and the input
# decoded once, so every pass costs about the same).
set -euo pipefail

ovoenc="$LUMRA_BIN/ovoenc"
out="$LUMRA_BENCH/ovoenc"
mkdir -p "$out"

python3 - "$ovoenc" "$out" <<'PY'
import os
import struct
import subprocess
import sys
import time
import zlib

import numpy as np

ovoenc, folder = sys.argv[1], sys.argv[2]
png = os.path.join(folder, "large.png")
if not os.path.exists(png):
    w, h = 3000, 2000
    rng = np.random.default_rng(3)
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    rgb = np.stack([128 + 100 * np.sin(x / 300 + y / 500), 128 + 90 * np.cos(x / 200 - y / 700),
                    (x + y) % 256], axis=-1) + rng.normal(0, 5, (h, w, 3))
    rgb = np.clip(rgb, 0, 255).astype(np.uint8)
    raw = b"".join(b"\0" + rgb[r].tobytes() for r in range(h))
    chunk = lambda k, d: struct.pack(">I", len(d)) + k + d + struct.pack(">I", zlib.crc32(k + d))
    with open(png, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


def timed_run(label, *args):
    """Runs ovoenc with line-buffered output and splits the run at its progress lines."""
    start = time.monotonic()
    process = subprocess.Popen(["stdbuf", "-oL", ovoenc, *args, png,
                                os.path.join(folder, label + ".avif")],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    marks = []
    for line in process.stdout:
        marks.append((time.monotonic() - start, line.rstrip("\n")))
    process.wait()
    end = time.monotonic() - start
    if process.returncode != 0:
        raise SystemExit("ovoenc failed for " + label)
    pass_starts = [t for t, line in marks if line.startswith("Encoding with initial settings")]
    pass_ends = [t for t, line in marks if line.startswith(("Encoded image of size", "Encoded successfully"))]
    if len(pass_ends) > len(pass_starts):  # the summary after a search is not a pass
        pass_ends = pass_ends[:len(pass_starts)]
    reading = pass_starts[0]
    passes = [e - s for s, e in zip(pass_starts, pass_ends)]
    between = sum(s - e for e, s in zip(pass_ends, pass_starts[1:]))
    after = end - pass_ends[-1]
    own = reading + between + after
    print("%-8s passes %d, each %s s" % (label, len(passes), " ".join("%.2f" % p for p in passes)))
    print("%-8s reading+preparing %.3f s, between passes %.3f s, summary+writing %.3f s" % (
        label, reading, between, after))
    print("%-8s own work %.1f%% of %.2f s" % (label, 100 * own / end, end))


timed_run("single", "-q", "60")
timed_run("search", "--target-size", "200000")
PY
