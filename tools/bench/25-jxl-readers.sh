#!/usr/bin/env bash
# Streaming PNM input: peak resident memory of zellenc --streaming_input on a 200-megapixel PPM.
# The reader hands the encoder pointers into a read-only mapping of the file, so the pixels are
# never copied: resident memory is the touched mapping (at most 1x the file) plus the encoder's own.
# Goal: below 2x the file size, which any second full copy of the pixels would reach; the whole-file
# road is measured beside it for comparison.
set -euo pipefail

zellenc="$LUMRA_BIN/zellenc"
out="$LUMRA_BENCH/jxl-readers"
if [ ! -x "$zellenc" ] || ! "$zellenc" -h -v -v -v 2>&1 | grep -q -- --streaming_input; then
  echo "  skipped: no zellenc with --streaming_input in $LUMRA_BIN"
  exit 0
fi
mkdir -p "$out"
ppm="$out/200mp.ppm"
width=20000
height=10000
bytes=$((width * height * 3))

if [ ! -s "$ppm" ] || [ "$(stat -c %s "$ppm")" -lt "$bytes" ]; then
  echo "  writing a ${width}x${height} PPM ($((bytes >> 20)) MiB)..."
  python3 - "$ppm" "$width" "$height" <<'PY'
import sys
import numpy as np
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
x = np.arange(w, dtype=np.uint32)
with open(path, "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h))
    for y0 in range(0, h, 250):
        y = np.arange(y0, min(y0 + 250, h), dtype=np.uint32)[:, None]
        rows = np.stack([(x + y) % 256, (x // 4 + 3 * y) % 256, (x * y // 97) % 256], axis=-1)
        f.write(rows.astype(np.uint8).tobytes())
PY
fi

# Runs one encode under /usr/bin/time -v; prints and returns (in $rss_kib) the peak RSS.
measure() {  # label, options...
  local label=$1
  shift
  local log="$out/$label.log"
  /usr/bin/time -v "$zellenc" "$ppm" "$out/$label.jxl" -d 1 -e 1 "$@" 2>"$log" >/dev/null
  rss_kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log")
  local wall ratio
  wall=$(awk -F': ' '/Elapsed \(wall clock\) time/ { print $2 }' "$log")
  ratio=$(awk -v r="$rss_kib" -v b="$bytes" 'BEGIN { printf "%.2f", r * 1024 / b }')
  printf '  %-10s input %d MiB   peak RSS %5d MiB (%sx the file)   wall %s\n' \
    "$label" $((bytes >> 20)) $((rss_kib >> 10)) "$ratio" "$wall"
  rm -f "$out/$label.jxl"
}

measure streaming --streaming_input --streaming_output
streaming_kib=$rss_kib
measure whole
if [ $((streaming_kib * 1024)) -lt $((2 * bytes)) ]; then
  echo "  streaming peak RSS below 2x the input (no second copy): met"
else
  echo "  streaming peak RSS below 2x the input (no second copy): NOT met"
fi
