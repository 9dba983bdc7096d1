#!/usr/bin/env bash
# ovodec: decodes the AVIF files of the ovoenc road back to PNG and JPEG and prints how close each
# result is to the image the AVIF file was made from (PSNR, by ImageMagick). Without those files it
# makes its own samples with an independent encoder (libheif's heif-enc).
set -euo pipefail

ovodec="$LUMRA_BIN/ovodec"
src="$LUMRA_DEMO/ovoenc"
out="$LUMRA_DEMO/ovodec"
rm -rf "$out"
mkdir -p "$out"

now() { date +%s.%N; }
bytes() { stat -c %s "$1"; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%6.3f", b - a }'; }

shopt -s nullglob
inputs=("$src"/*.avif)
sources="$src"
if [ ${#inputs[@]} -eq 0 ]; then
  echo "No AVIF files in $src (the ovoenc road did not run); making samples with heif-enc."
  samples="$out/samples"
  mkdir -p "$samples"
  magick -size 320x240 gradient:'#204080-#f0c030' -swirl 120 -depth 8 "$samples/photo.png"
  magick -size 192x128 radial-gradient:'rgba(255,80,0,1)-rgba(0,40,255,0.2)' -depth 8 \
    "$samples/alpha.png"
  heif-enc -A -q 70 "$samples/photo.png" -o "$samples/photo.avif" >/dev/null
  heif-enc -A -q 85 "$samples/alpha.png" -o "$samples/alpha.avif" >/dev/null
  inputs=("$samples"/*.avif)
  sources="$samples"
fi

# The image an AVIF file was encoded from: same name, beside it or one folder below; failing that,
# the name before the first '-' (photo-q30.avif was made from photo.png).
source_of() {
  local name candidate
  for name in "$1" "${1%%-*}"; do
    for candidate in "$sources/$name".png "$sources/$name".jpg "$sources/$name".jpeg \
      "$sources"/*/"$name".png "$sources"/*/"$name".jpg "$sources"/*/"$name".jpeg; do
      [ -f "$candidate" ] && { echo "$candidate"; return; }
    done
  done
  return 0
}

psnr() {  # source, decoded
  local a b
  a=$(magick identify -format '%wx%h' "$1[0]")
  b=$(magick identify -format '%wx%h' "$2[0]")
  if [ "$a" != "$b" ]; then
    echo "sizes differ ($a vs $b)"
    return
  fi
  # compare exits 1 when the images differ, which they do after lossy coding.
  echo "PSNR $(magick compare -metric PSNR "$1[0]" "$2" null: 2>&1 | cut -d' ' -f1) dB"
}

echo "Decoding:"
for avif in "${inputs[@]}"; do
  name=$(basename "$avif" .avif)
  original=$(source_of "$name")
  for ext in png jpg; do
    decoded="$out/$name.$ext"
    t0=$(now)
    if ! "$ovodec" --index 0 "$avif" "$decoded" >"$out/$name.$ext.log" 2>&1; then
      echo "  $(basename "$avif") -> $name.$ext: decoding failed ($(tail -n 1 "$out/$name.$ext.log"))"
      continue
    fi
    t1=$(now)
    if [ -n "$original" ]; then
      quality="$(psnr "$original" "$decoded") against $(basename "$original")"
    else
      quality="no source image found beside it"
    fi
    printf '  %-28s %8d bytes -> %-24s %8d bytes  %s s  %s\n' "$(basename "$avif")" \
      "$(bytes "$avif")" "$name.$ext" "$(bytes "$decoded")" "$(seconds "$t0" "$t1")" "$quality"
  done
done
echo "Outputs in $out"
