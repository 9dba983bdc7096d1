#!/usr/bin/env bash
# Lumra-dialogs: one question dialog on a private Xvfb display (no window manager), answered by
# xdotool with the mnemonic of its custom Yes label; saves the screenshot and prints the answer.
set -euo pipefail

dialogs="$LUMRA_BIN/Lumra-dialogs"
out="$LUMRA_DEMO/dialogs"
rm -rf "$out"
mkdir -p "$out"
if [ ! -x "$dialogs" ]; then
  echo "Lumra-dialogs is not built (gtkmm-3.0 missing?): skipped"
  exit 0
fi

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%6.3f", b - a }'; }

# Xvfb picks a free display number itself and writes it to descriptor 3. -noreset: the server
# would otherwise reset when its last client leaves and drop a connection made meanwhile.
display_file="$out/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
xvfb=$!
dialog=
cleanup() {
  [ -n "$dialog" ] && kill "$dialog" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 300); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$display_file")" GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
unset WAYLAND_DISPLAY

title="Lumra-dialogs demo $$"
text='Export <b>3 photos</b> to AVIF?\nThe originals stay untouched.'
echo "Question on display $DISPLAY: $text"
t0=$(now)
"$dialogs" --question --title="$title" --text="$text" --ok-label=_Export --cancel-label=_Skip \
  >"$out/answer.txt" 2>"$out/stderr.txt" &
dialog=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
t1=$(now)
echo "  window shown after $(elapsed "$t0" "$t1") s"

# The screenshot once the window is drawn: two identical captures in a row.
previous=
for _ in $(seq 100); do
  current=$(import -window "$window" -depth 8 rgb:- | md5sum)
  [ "$current" = "$previous" ] && break
  previous=$current
  sleep 0.1
done
import -window "$window" "$out/question.png"
echo "  screenshot: $out/question.png ($(stat -c %s "$out/question.png") bytes)"

xdotool windowfocus --sync "$window"
xdotool key alt+e  # the mnemonic of "_Export"
set +e
wait "$dialog"
status=$?
set -e
dialog=
t2=$(now)
case $status in
  0) meaning="Export (yes)" ;;
  1) meaning="Skip (no) or closed" ;;
  5) meaning="timeout" ;;
  *) meaning="error" ;;
esac
echo "  answered with alt+e after $(elapsed "$t1" "$t2") s: exit status $status = $meaning"
if [ -s "$out/answer.txt" ]; then
  echo "  standard output: $(cat "$out/answer.txt")"
else
  echo "  standard output: empty (message dialogs answer only with the status)"
fi
echo "Outputs in $out"
