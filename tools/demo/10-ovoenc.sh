#!/usr/bin/env bash
# ovoenc: encodes samples the project makes itself (a photo-like PNG and JPEG, an image with alpha,
# a mosaic split into a grid, a Y4M clip read from standard input) at a few qualities, and runs one
# target-size search; prints input, output, sizes and times. The AVIF files stay in
# $LUMRA_DEMO/ovoenc for the ovodec road, with their sources in samples/.
set -euo pipefail

ovoenc="$LUMRA_BIN/ovoenc"
out="$LUMRA_DEMO/ovoenc"
samples="$out/samples"
rm -rf "$out"
mkdir -p "$samples"

python3 - "$samples" <<'PY'
import sys
import numpy as np

folder = sys.argv[1]
rng = np.random.default_rng(7)

def png(path, pixels):
    import struct, zlib
    h, w, c = pixels.shape
    color_type = {3: 2, 4: 6}[c]
    raw = b"".join(b"\0" + pixels[y].tobytes() for y in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, color_type, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))

def photo(w, h, phase=0.0):
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    sky = np.stack([90 + 60 * y / h, 140 + 50 * y / h, 230 - 40 * y / h], axis=-1)
    hills = (y > h * (0.55 + 0.08 * np.sin(x / w * 9 + phase)))[..., None]
    ground = np.stack([70 + 40 * np.sin(x / 23), 120 + 30 * np.cos(y / 17), 50 + 0 * x], axis=-1)
    sun = np.exp(-(((x - w * (0.7 + 0.1 * np.sin(phase))) ** 2 + (y - h * 0.25) ** 2) / (w * 0.05) ** 2))
    image = np.where(hills, ground, sky) + 120 * sun[..., None]
    image += rng.normal(0, 4, image.shape)  # sensor-like grain, the detail an encoder must keep
    return np.clip(image, 0, 255).astype(np.uint8)

png(folder + "/photo.png", photo(640, 480))
png(folder + "/mosaic.png", photo(512, 512, 1.0))
y, x = np.mgrid[0:240, 0:320]
alpha = np.clip(255 - np.hypot(x - 160, y - 120) * 2, 0, 255).astype(np.uint8)
png(folder + "/alpha.png", np.dstack([photo(320, 240, 2.0), alpha]))

# A 24-frame 4:2:0 clip at 24 fps: the sun moves across the sky.
w, h = 320, 240
with open(folder + "/clip.y4m", "wb") as f:
    f.write(b"YUV4MPEG2 W%d H%d F24:1 Ip A1:1 C420jpeg\n" % (w, h))
    for i in range(24):
        rgb = photo(w, h, i / 4).astype(np.float64)
        luma = 0.299 * rgb[..., 0] + 0.587 * rgb[..., 1] + 0.114 * rgb[..., 2]
        cb = (rgb[..., 2] - luma) * 0.564 + 128
        cr = (rgb[..., 0] - luma) * 0.713 + 128
        sub = lambda p: p.reshape(h // 2, 2, w // 2, 2).mean(axis=(1, 3))
        f.write(b"FRAME\n")
        for plane in (16 + luma * 219 / 255, sub(cb), sub(cr)):
            f.write(np.clip(plane, 0, 255).round().astype(np.uint8).tobytes())
PY
magick "$samples/photo.png" -quality 92 "$samples/camera.jpg"

now() { date +%s.%N; }
bytes() { stat -c %s "$1"; }

printf '%-22s %-22s %10s %10s %8s  %s\n' input output "in bytes" "out bytes" seconds options
# Runs one encode, keeps its report in a log and prints one line about it.
encode() {  # input (or - for standard input), output, options...
  local input=$1 output=$2
  shift 2
  local log="$out/${output%.avif}.log" start end args=("$@")
  start=$(now)
  if [ "$input" = - ]; then
    "$ovoenc" "${args[@]}" "$out/$output" --stdin <"$samples/clip.y4m" >"$log" 2>&1
    input=clip.y4m
  else
    "$ovoenc" "${args[@]}" "$samples/$input" "$out/$output" >"$log" 2>&1
  fi
  end=$(now)
  printf '%-22s %-22s %10d %10d %8.3f  %s\n' "$input" "$output" "$(bytes "$samples/$input")" \
    "$(bytes "$out/$output")" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "${args[*]}"
}

encode photo.png photo-q30.avif -q 30
encode photo.png photo.avif -q 60
encode photo.png photo-q85.avif -q 85
encode photo.png photo-lossless.avif -l
encode camera.jpg camera.avif -q 70
encode alpha.png alpha.avif -q 70 --qalpha 90
encode mosaic.png mosaic.avif -q 70 -g 2x2
encode - clip.avif -q 50 --input-format y4m
encode photo.png photo-target.avif --target-size 20000

echo
echo "Grid: $(grep -m1 'Single image input' "$out/mosaic.log")"
echo "Clip: $(grep -c 'Encoding frame' "$out/clip.log") frames, $(grep 'Repetition\|Color total' "$out/clip.log" | tr -s ' ' | tr '\n' ' ')"
echo "Target-size search (20000 bytes), one line per pass:"
grep 'Encoded image of size\|Kept the encoded' "$out/photo-target.log" | sed 's/^/  /'
