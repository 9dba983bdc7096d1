#!/usr/bin/env bash
# gainpair: a 4000x3000 P010 encode against the read-back of its gain-map metadata (the probe every
# encode runs before writing), timed alone through a probing decode run (goal: the read-back
# within 2 % of the encode).
set -euo pipefail

gainpair="$LUMRA_BIN/gainpair"
out="$LUMRA_BENCH/gainpair"
mkdir -p "$out"

python3 - "$gainpair" "$out" <<'PY'
import os
import statistics
import subprocess
import sys
import time

import numpy as np

gainpair, folder = sys.argv[1], sys.argv[2]
w, h = 4000, 3000
raw = os.path.join(folder, "large.p010")
if not os.path.exists(raw):
    rng = np.random.default_rng(5)
    y, x = np.mgrid[0:h, 0:w]
    luma = (64 + x * 876 // (w - 1) + rng.integers(0, 24, (h, w))).clip(64, 940).astype(np.uint16)
    cy, cx = np.mgrid[0:h // 2, 0:w // 2]
    chroma = np.stack([448 + cx * 128 // (w // 2), 576 - cy * 128 // (h // 2)], axis=-1).astype(np.uint16)
    with open(raw, "wb") as f:
        f.write((luma << 6).astype("<u2").tobytes() + (chroma << 6).astype("<u2").tobytes())
jpeg = os.path.join(folder, "large.jpg")


def timed(*args):
    start = time.monotonic()
    subprocess.run([gainpair, *args], check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - start


encodes, probes = [], []
for _ in range(5):
    encodes.append(timed("-m", "0", "-p", raw, "-a", "0", "-w", str(w), "-h", str(h), "-z", jpeg))
    probes.append(timed("-m", "1", "-j", jpeg, "-P"))
encode, probe = statistics.median(encodes), statistics.median(probes)
print("encode   %.3f s (median of 5), %d bytes" % (encode, os.path.getsize(jpeg)))
print("read-back probe (whole run, start-up included) %.4f s = %.2f%% of the encode" % (probe, 100 * probe / encode))
PY
