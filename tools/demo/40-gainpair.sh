#!/usr/bin/env bash
# gainpair: makes an HDR sample (a sunset scene whose sun is far brighter than SDR white, HLG in
# BT.2100, 10-bit P010), encodes it into an Ultra HDR JPEG with a PSNR measurement, prints the
# gain-map metadata, and decodes it back to HDR (RGBA 1010102) and SDR (RGBA 8888) buffers; prints
# sizes and times. The SDR decode is also saved as PNG for viewing. Outputs in $LUMRA_DEMO/gainpair.
set -euo pipefail

gainpair="$LUMRA_BIN/gainpair"
out="$LUMRA_DEMO/gainpair"
rm -rf "$out"
mkdir -p "$out"
w=1280
h=720

now() { date +%s.%N; }
bytes() { stat -c %s "$1"; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%6.3f", b - a }'; }

python3 - "$out/sunset_p010.yuv" "$w" "$h" <<'PY'
import sys
import numpy as np

path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
y, x = np.mgrid[0:h, 0:w].astype(np.float64)
# Linear scene light, 1.0 = the HLG peak: a dim sky, darker hills, and a sun about 20 times
# brighter than the sky around it.
sky = np.stack([0.05 + 0.05 * y / h, 0.03 + 0.03 * y / h, 0.06 - 0.03 * y / h], axis=-1)
hills = (y > h * (0.62 + 0.05 * np.sin(x / w * 7)))[..., None]
ground = np.stack([0.012 + 0 * x, 0.018 + 0.006 * np.sin(x / 37), 0.01 + 0 * x], axis=-1)
d2 = ((x - w * 0.68) ** 2 + (y - h * 0.45) ** 2) / (h * 0.06) ** 2
sun = np.clip(np.exp(-d2 * d2), 0, 1)[..., None] * np.array([1.0, 0.85, 0.55])
glow = np.exp(-d2 / 30)[..., None] * np.array([0.25, 0.12, 0.04])
light = np.clip(np.where(hills, ground, sky + sun + glow), 0, 1)

a, b, c = 0.17883277, 0.28466892, 0.55991073
signal = np.where(light <= 1 / 12, np.sqrt(3 * light), a * np.log(np.maximum(12 * light - b, 1e-12)) + c)
r, g, bl = signal[..., 0], signal[..., 1], signal[..., 2]
luma = 0.2627 * r + 0.678 * g + 0.0593 * bl
cb = (bl - luma) / 1.8814
cr = (r - luma) / 1.4746
sub = lambda p: p.reshape(h // 2, 2, w // 2, 2).mean(axis=(1, 3))
Y = np.clip(np.round(64 + 876 * luma), 64, 940).astype(np.uint16)
U = np.clip(np.round(512 + 896 * sub(cb)), 64, 960).astype(np.uint16)
V = np.clip(np.round(512 + 896 * sub(cr)), 64, 960).astype(np.uint16)
with open(path, "wb") as f:
    f.write((Y << 6).astype("<u2").tobytes())
    f.write((np.stack([U, V], axis=-1) << 6).astype("<u2").tobytes())
PY

sample="$out/sunset_p010.yuv"
uhdr="$out/sunset.jpg"
echo "HDR sample: $(basename "$sample"), ${w}x${h} P010, HLG, BT.2100, limited range, $(bytes "$sample") bytes"

t0=$(now)
"$gainpair" -m 0 -p "$sample" -a 0 -w "$w" -h "$h" -C 2 -t 1 -q 95 -Q 95 -e 1 -z "$uhdr" \
  >"$out/encode.log" 2>&1
t1=$(now)
printf '  encode   %-22s %9d bytes -> %-22s %9d bytes  %s s\n' "$(basename "$sample")" \
  "$(bytes "$sample")" "$(basename "$uhdr")" "$(bytes "$uhdr")" "$(seconds "$t0" "$t1")"
sed 's/^/    /' "$out/encode.log"
echo "  MPF images (exiftool): $(exiftool -s3 -NumberOfImages "$uhdr")," \
  "SDR base (ImageMagick): $(magick identify -format '%m %wx%h' "$uhdr")"

echo "  gain-map metadata (gainpair -P):"
"$gainpair" -m 1 -j "$uhdr" -P | sed 's/^/    /'

decode() {  # name, options...
  local name=$1 t0 t1
  shift
  t0=$(now)
  (cd "$out" && "$gainpair" -m 1 -j "$(basename "$uhdr")" "$@" -z "$name" >"$name.log" 2>&1)
  t1=$(now)
  printf '  decode   %-22s %9d bytes -> %-28s %9d bytes  %s s  (%s)\n' "$(basename "$uhdr")" \
    "$(bytes "$uhdr")" "$name" "$(bytes "$out/$name")" "$(seconds "$t0" "$t1")" "$*"
}
decode sunset_hdr_rgba1010102.raw -o 1 -O 5 -f sunset.cfg
decode sunset_sdr_rgba8888.raw -o 3 -O 3
magick -size "${w}x${h}" -depth 8 "rgba:$out/sunset_sdr_rgba8888.raw" -alpha off "$out/sunset_sdr.png"
echo "  SDR decode as PNG: sunset_sdr.png, gain-map metadata saved to sunset.cfg"
echo "Outputs in $out"
