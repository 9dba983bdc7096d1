#!/usr/bin/env bash
# ovogain: makes an SDR rendering (8-bit sRGB PNG) and an HDR rendering (16-bit PNG, BT.2020 with
# PQ, a sun up to 8x SDR white) of one scene, combines them into an AVIF file with a gain
# map, prints its gain-map metadata, tone-maps it back to each rendering (PSNR against the source
# by ImageMagick), swaps its base and extracts the gain map; prints sizes and times per step.
set -euo pipefail

ovogain="$LUMRA_BIN/ovogain"
out="$LUMRA_DEMO/ovogain"
samples="$out/samples"
rm -rf "$out"
mkdir -p "$samples"

python3 - "$samples" <<'PY'
import struct, sys, zlib
import numpy as np

folder = sys.argv[1]
w, h = 640, 480
rng = np.random.default_rng(3)
y, x = np.mgrid[0:h, 0:w].astype(np.float64)
sky = np.stack([0.25 + 0.2 * y / h, 0.35 + 0.2 * y / h, 0.8 - 0.2 * y / h], axis=-1)
hills = (y > h * (0.6 + 0.07 * np.sin(x / w * 8)))[..., None]
ground = np.stack([0.15 + 0.1 * np.sin(x / 31), 0.3 + 0.1 * np.cos(y / 23), 0.1 + 0 * x], axis=-1)
sun = np.exp(-(((x - w * 0.72) ** 2 + (y - h * 0.25) ** 2) / (w * 0.06) ** 2))
scene = np.where(hills, ground, sky) + rng.normal(0, 0.004, (h, w, 3))
hdr = np.clip(scene + 7.0 * sun[..., None], 0, None)   # the sun up to 8x SDR white
sdr = np.clip(scene + 0.9 * sun[..., None], 0, 1)       # the same sun clipped at SDR white

def png(path, pixels, depth, chunks=b""):
    height, width, _ = pixels.shape
    raw = b"".join(b"\0" + pixels[r].tobytes() for r in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, 2, 0, 0, 0))
                + chunks + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
    return chunk

srgb = np.where(sdr <= 0.0031308, sdr * 12.92, 1.055 * sdr ** (1 / 2.4) - 0.055)
chunk = png(folder + "/sdr.png", np.clip(srgb * 255 + 0.5, 0, 255).astype(np.uint8), 8)
m1, m2, c1, c2, c3 = 0.1593017578125, 78.84375, 0.8359375, 18.8515625, 18.6875
lum = np.clip(hdr * 203 / 10000, 0, 1) ** m1
pq = ((c1 + c2 * lum) / (1 + c3 * lum)) ** m2
cicp = struct.pack(">I", 4) + b"cICP" + bytes([9, 16, 0, 1]) + struct.pack(">I", zlib.crc32(b"cICP" + bytes([9, 16, 0, 1])))
png(folder + "/hdr.png", np.clip(pq * 65535 + 0.5, 0, 65535).astype(">u2"), 16, cicp)
PY

now() { date +%s.%N; }
bytes() { stat -c %s "$1"; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%8.3f", b - a }'; }

printf '%-16s %-24s %10s %8s  %s\n' step output "out bytes" seconds "command line"
# Runs one ovogain command, keeps its report in a log and prints one line about it.
step() {  # name, output file (in $out), ovogain arguments...
  local name=$1 output=$2 start end
  shift 2
  start=$(now)
  (cd "$out" && "$ovogain" "$@") >"$out/$name.log" 2>&1
  end=$(now)
  printf '%-16s %-24s %10d %s  %s\n' "$name" "$output" "$(bytes "$out/$output")" \
    "$(seconds "$start" "$end")" "ovogain $*"
}

echo "samples: sdr.png $(bytes "$samples/sdr.png") bytes, hdr.png $(bytes "$samples/hdr.png") bytes (640x480)"
step combine combined.avif combine samples/sdr.png samples/hdr.png combined.avif -q 80 --qgain-map 80
step tonemap-sdr sdr-back.png tonemap combined.avif sdr-back.png --headroom 0
alternate=$("$ovogain" printmetadata "$out/combined.avif" | awk -F': +' '/Alternate headroom/ { split($2, v, " "); print v[1] }')
step tonemap-hdr hdr-back.png tonemap combined.avif hdr-back.png --headroom "$alternate"
step tonemap-mid mid.avif tonemap combined.avif mid.avif --headroom 1 -q 80
step swapbase swapped.avif swapbase combined.avif swapped.avif -q 80 --qgain-map 80
step extractgainmap gainmap.png extractgainmap combined.avif gainmap.png

echo
echo "Gain-map metadata of combined.avif:"
"$ovogain" printmetadata "$out/combined.avif" | sed 's/ *$//; s/^/  /'
echo
psnr() { magick compare -metric PSNR "$1" "$2" null: 2>&1 | awk '{ print $1 }' || true; }
echo "Back to SDR (headroom 0): PSNR $(psnr "$samples/sdr.png" "$out/sdr-back.png") dB against sdr.png"
echo "Back to HDR (headroom $alternate): PSNR $(psnr "$samples/hdr.png" "$out/hdr-back.png") dB against hdr.png"
echo "Swapped base (HDR): $(grep -m1 'Transfer Char' "$out/swapbase.log" | tr -s ' ')"
echo "Gain map: $(magick identify -format '%wx%h %z-bit %m' "$out/gainmap.png")"
