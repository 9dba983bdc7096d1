#!/usr/bin/env bash
# Which of the suite's programs this build has.
set -euo pipefail
for program in ovoenc ovodec ovogain zellenc zelldec zellinfo gainpair Lumra-dialogs; do
  if [ -x "$LUMRA_BIN/$program" ]; then
    echo "built:     $program"
  else
    echo "not built: $program"
  fi
done
