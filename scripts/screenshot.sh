#!/usr/bin/env bash
# Takes a screenshot of the program on a private test desktop, as a user would see it:
#   screenshot.sh [--wm] [--scale S] FOLDER OUTPUT.png
# FOLDER is the working folder the program runs in (its history and settings are used as they
# are). Needs a build in build/test (scripts/test.sh makes one).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
wm=()
scale=1
while [[ $# -gt 2 ]]; do
  case "$1" in
    --wm) wm=(--wm); shift ;;
    --scale) scale=$2; shift 2 ;;
    *) echo "usage: $0 [--wm] [--scale S] FOLDER OUTPUT.png" >&2; exit 2 ;;
  esac
done
folder=$(cd "$1" && pwd)
output=$(realpath -m "$2")
program="$root/build/test/src/torebina"
grab="$root/build/test/tests/grab_screen"

# shellcheck disable=SC2016
"$root/scripts/test-desktop.sh" "${wm[@]}" bash -c '
  cd "$1" && QT_SCALE_FACTOR="$4" "$2" >/dev/null 2>&1 &
  pid=$!
  sleep 4
  "$3" "$5"
  kill "$pid"; wait "$pid" 2>/dev/null || true
' _ "$folder" "$program" "$grab" "$scale" "$output"
