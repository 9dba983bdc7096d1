#!/usr/bin/env bash
# Runs every benchmark in tools/bench/ in order; results stay under $LUMRA_BENCH.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$LUMRA_BENCH"
found=0
for bench in "$here"/bench/*.sh; do
  [ -e "$bench" ] || continue
  found=1
  echo "== $(basename "$bench" .sh)"
  bash "$bench"
done
[ "$found" = 1 ] || echo "no benchmarks yet"
