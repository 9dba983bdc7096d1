#!/usr/bin/env bash
# Runs every demo road in tools/demo/ in order; outputs stay under $LUMRA_DEMO.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$LUMRA_DEMO"
for road in "$here"/demo/*.sh; do
  [ -e "$road" ] || continue
  echo "== $(basename "$road" .sh)"
  bash "$road"
done
