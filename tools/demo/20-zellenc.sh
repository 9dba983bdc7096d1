#!/usr/bin/env bash
# zellenc: encodes a PNG sample at distance 1 and losslessly, and transcodes a JPEG sample
# losslessly (with the data to rebuild it bit-exactly). The .jxl files stay in $LUMRA_DEMO/zellenc
# for the zelldec road; the samples lie beside them in samples/.
set -euo pipefail

zellenc="$LUMRA_BIN/zellenc"
out="$LUMRA_DEMO/zellenc"
samples="$out/samples"
rm -rf "$out"
mkdir -p "$samples"

now() { date +%s.%N; }
bytes() { stat -c %s "$1"; }
report() {  # input, output, start time, end time
  printf '  %-22s %9d bytes -> %-22s %9d bytes  %s s\n' "$(basename "$1")" "$(bytes "$1")" \
    "$(basename "$2")" "$(bytes "$2")" "$(awk -v a="$3" -v b="$4" 'BEGIN { printf "%6.3f", b - a }')"
}
encode() {  # input, output, options...
  local input=$1 output=$2 t0
  shift 2
  t0=$(now)
  "$zellenc" --quiet "$input" "$output" "$@"
  report "$input" "$output" "$t0" "$(now)"
}

magick -seed 7 -size 640x480 gradient:'#1f4e79-#f4b183' -swirl 150 \
  \( -size 640x480 plasma:fractal -blur 0x2 \) -compose overlay -composite -depth 8 \
  "$samples/photo.png"
magick "$samples/photo.png" -resize 50% -quality 90 "$samples/camera.jpg"

echo "PNG sample:"
encode "$samples/photo.png" "$out/photo-d1.jxl" -d 1
encode "$samples/photo.png" "$out/photo-lossless.jxl" -d 0
echo "JPEG sample, transcoded losslessly:"
encode "$samples/camera.jpg" "$out/camera.jxl" --lossless_jpeg=1
echo "Outputs in $out"
