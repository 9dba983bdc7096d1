#!/usr/bin/env bash
# zellenc: peak resident memory and time of encoding a 100-megapixel PPM whole and with
# --streaming_input --streaming_output (goal: streaming needs at most half the peak memory), and
# how much of each run is libjxl's own encode (the speed line) versus everything around it.
set -euo pipefail

zellenc="$LUMRA_BIN/zellenc"
out="$LUMRA_BENCH/zellenc"
mkdir -p "$out"
ppm="$out/100mp.ppm"
width=10000
height=10000

if [ ! -s "$ppm" ] || [ "$(stat -c %s "$ppm")" -lt $((width * height * 3)) ]; then
  echo "Writing a ${width}x${height} PPM ($(((width * height * 3) >> 20)) MiB)..."
  python3 - "$ppm" "$width" "$height" <<'PY'
import sys
import numpy as np
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = np.random.default_rng(1)
x = np.arange(w, dtype=np.float32)
with open(path, "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h))
    for y0 in range(0, h, 500):
        y = np.arange(y0, min(y0 + 500, h), dtype=np.float32)[:, None]
        r = 128 + 100 * np.sin(x / 700 + y / 900)
        g = 128 + 100 * np.cos(x / 500 - y / 1300)
        b = (x + y) % 256
        rows = np.stack([r + 0 * y, g + 0 * y, b], axis=-1)
        rows += rng.normal(0, 6, rows.shape)
        f.write(np.clip(rows, 0, 255).astype(np.uint8).tobytes())
PY
fi

# Runs one encode under /usr/bin/time -v; prints peak RSS, wall time and the encode-only time.
measure() {  # label, options...
  local label=$1
  shift
  local log="$out/$label.log"
  /usr/bin/time -v "$zellenc" "$ppm" "$out/$label.jxl" "$@" 2>"$log"
  local rss wall mps encode
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log")
  # h:mm:ss or m:ss.ss, in seconds
  wall=$(awk -F': ' '/Elapsed \(wall clock\) time/ { n = split($2, t, ":"); s = 0;
    for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.2f", s }' "$log")
  mps=$(sed -n 's/^[0-9]* x [0-9]*, \([0-9.]*\) MP\/s.*/\1/p' "$log")
  encode=$(awk -v mp="$((width * height))" -v r="$mps" 'BEGIN { printf "%.2f", mp / 1e6 / r }')
  printf '  %-20s peak RSS %6d MiB  wall %6s s  libjxl encode %6s s  around it %5s s  %d bytes\n' \
    "$label" $((rss / 1024)) "$wall" "$encode" \
    "$(awk -v w="$wall" -v e="$encode" 'BEGIN { printf "%.2f", w - e }')" \
    "$(stat -c %s "$out/$label.jxl")"
  echo "$rss" >"$out/$label.rss"
}

compare() {  # whole label, streaming label
  local whole streaming ratio verdict=met
  whole=$(cat "$out/$1.rss")
  streaming=$(cat "$out/$2.rss")
  ratio=$(awk -v s="$streaming" -v w="$whole" 'BEGIN { printf "%.2f", s / w }')
  [ $((streaming * 2)) -le "$whole" ] || verdict="NOT met"
  echo "  streaming / whole peak RSS = $ratio (goal <= 0.50): $verdict"
}

echo "Default settings (distance 1, effort 7):"
measure whole
measure streaming --streaming_input --streaming_output
compare whole streaming
# The image's own bytes weigh the same in both (touched pages of the mapping when streaming, the
# decoded image otherwise); what differs between settings is libjxl's own working set.
echo "Lossless, effort 1:"
measure whole-lossless -d 0 -e 1
measure streaming-lossless -d 0 -e 1 --streaming_input --streaming_output
compare whole-lossless streaming-lossless
rm -f "$out"/*.jxl
