#!/usr/bin/env bash
# zelldec: decodes the JPEG XL files of the zellenc road back to PNG and rebuilds the losslessly
# transcoded JPEG, saying whether it is bit-exact. Without those files it makes its own samples.
set -euo pipefail

zelldec="$LUMRA_BIN/zelldec"
src="$LUMRA_DEMO/zellenc"
out="$LUMRA_DEMO/zelldec"
rm -rf "$out"
mkdir -p "$out"

now() { date +%s.%N; }
bytes() { stat -c %s "$1"; }
report() {  # input, output, start time, end time
  printf '  %-34s %9d bytes -> %-30s %9d bytes  %s s\n' "$(basename "$1")" "$(bytes "$1")" \
    "$(basename "$2")" "$(bytes "$2")" "$(awk -v a="$3" -v b="$4" 'BEGIN { printf "%6.3f", b - a }')"
}

shopt -s nullglob
inputs=("$src"/*.jxl)
originals="$src"
if [ ${#inputs[@]} -eq 0 ]; then
  echo "No JPEG XL files in $src (the zellenc road did not run); making samples."
  samples="$out/samples"
  mkdir -p "$samples"
  fixture="$LUMRA_BIN/zellfixture"
  magick -size 320x240 gradient:'#204080-#f0c030' -swirl 90 -quality 88 "$samples/photo.jpg"
  "$fixture" --jpeg "$samples/photo.jpg" "$samples/photo.jxl"
  "$fixture" --size 256x192 --alpha --bits 16 --pattern gradient "$samples/rgba16.jxl"
  "$fixture" --size 160x120 --animation 25 --frame duration=5 --frame duration=5 \
    --frame duration=5 "$samples/animation.jxl"
  inputs=("$samples"/*.jxl)
  originals="$samples"
fi

# The JPEG a transcoded file came from: same name, beside it or below the source folder.
original_of() {
  local name=$1 candidate
  for candidate in "$originals"/"$name".jpg "$originals"/"$name".jpeg \
    "$originals"/*/"$name".jpg "$originals"/*/"$name".jpeg; do
    [ -f "$candidate" ] && { echo "$candidate"; return; }
  done
  local all=("$originals"/*.jpg "$originals"/*.jpeg "$originals"/*/*.jpg "$originals"/*/*.jpeg)
  [ ${#all[@]} -eq 1 ] && echo "${all[0]}"
  return 0
}

echo "Decoding to PNG:"
for jxl in "${inputs[@]}"; do
  name=$(basename "$jxl" .jxl)
  png="$out/$name.png"
  t0=$(now)
  if "$zelldec" --quiet "$jxl" "$png"; then
    report "$jxl" "$png" "$t0" "$(now)"
  else
    echo "  $(basename "$jxl"): decoding failed"
  fi
done

echo "Rebuilding transcoded JPEG files:"
rebuilt=0
for jxl in "${inputs[@]}"; do
  name=$(basename "$jxl" .jxl)
  jpg="$out/$name.rebuilt.jpg"
  t0=$(now)
  # -J fails (and writes nothing) for files without JPEG reconstruction data.
  "$zelldec" --quiet -J "$jxl" "$jpg" 2>/dev/null || continue
  report "$jxl" "$jpg" "$t0" "$(now)"
  rebuilt=$((rebuilt + 1))
  original=$(original_of "$name")
  if [ -z "$original" ]; then
    echo "    original JPEG not found beside it: bit-exactness not checked"
  elif cmp -s "$original" "$jpg"; then
    echo "    bit-exact: yes (identical to $(basename "$original"), $(bytes "$original") bytes)"
  else
    echo "    bit-exact: NO (differs from $(basename "$original"))"
  fi
done
[ "$rebuilt" -gt 0 ] || echo "  none of the inputs holds JPEG reconstruction data"
echo "Outputs in $out"
