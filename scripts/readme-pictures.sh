#!/usr/bin/env bash
# Makes the README's pictures the way a user would: on a private desktop with a window manager,
# records clicks on GTK's widget factory and an F8, opens a record, takes a picture of the main
# window, exports the HTML page through the list's menu and takes a picture of the page in
# Chromium. Writes docs/main-window.png and docs/report-page.png. Needs a build in build/test
# (scripts/test.sh makes one).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[[ -n "${KEEP:-}" ]] && trap - EXIT && echo "working folder: $work"
mkdir -p "$work/history"
printf '[Settings]\nwin_geometry = 900x620+40+40\nsash_pos = 400\nwidth = 240\nheight = 90\n' > "$work/setting.ini"

# shellcheck disable=SC2016
"$root/scripts/test-desktop.sh" --wm bash -c '
  set -euo pipefail
  root=$1 work=$2
  grab="$root/build/test/tests/grab_screen"
  gtk3-widget-factory >/dev/null 2>&1 &
  factory=$!
  sleep 3
  fw=$(xdotool search --sync --onlyvisible --name "^gtk3-widget-factory$" | head -1)
  xdotool windowsize "$fw" 960 1000 windowmove "$fw" 950 40
  (cd "$work" && exec "$root/build/test/src/torebina" > "$work/output.txt" 2>&1) &
  program=$!
  sleep 4
  # Start, at the right of the top bar.
  xdotool mousemove $((40 + 900 - 152)) $((40 + 25)) click 1
  sleep 1
  # Controls that open nothing: an entry, a check box, a radio button, two toggle buttons, an
  # entry (a file chooser, a combo box or a link would put a window over the others).
  for at in "1075 205" "1000 420" "1180 420" "1413 117" "1413 165" "1140 253"; do
    set -- $at
    xdotool mousemove "$1" "$2" click 1
    sleep 1.2
  done
  xdotool mousemove 1250 380 key F8
  sleep 8
  # Stop.
  xdotool mousemove $((40 + 900 - 152)) $((40 + 25)) click 1
  sleep 1
  # The fifth newest record in the list, then the picture of the window.
  xdotool mousemove 700 208 click 1
  sleep 1
  "$grab" "$work/main-window.png" 900x620+40+40
  # The list menu: its second entry writes the HTML page.
  xdotool mousemove 700 208 click 3
  sleep 1
  xdotool key Down Down Return
  sleep 3
  kill "$program" "$factory" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
' _ "$root" "$work"

cp "$work/main-window.png" "$root/docs/main-window.png"
test -f "$work/index.html" || { echo "no index.html was written" >&2; cat "$work/output.txt" >&2; exit 1; }
chromium --headless --no-sandbox --hide-scrollbars --window-size=1100,700 \
  --screenshot="$root/docs/report-page.png" "file://$work/index.html" >/dev/null 2>&1
echo "written: docs/main-window.png docs/report-page.png"
cat "$work/output.txt"
cat "$work/history/history.txt"
