#!/usr/bin/env bash
# The headless GNOME Shell's CPU time over a quiet spell, side by side: without the program's
# extension, with it enabled and no client, and with the program registered but not recording.
# Each session settles for 5 s, then counts over 20 s (TOREBINA_BENCH_SECONDS).
#   bench/gnome-shell-cpu.sh BUILD_FOLDER   (build/test after scripts/test.sh)
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build/test}" && pwd)
extension="$build/gnome-extension/43/recorder@torebina"
bench="$build/bench/bench"
session="$root/scripts/test-gnome.sh"
"$session" --without-extension "$extension" \
  env TOREBINA_BENCH_CHILD=1 TOREBINA_BENCH_LABEL="without the extension" "$bench" gnome_shell_cpu
"$session" "$extension" \
  env TOREBINA_BENCH_CHILD=1 TOREBINA_BENCH_LABEL="with the extension, no client" "$bench" gnome_shell_cpu
# The program registered with the extension, its window open, recording off.
"$session" "$extension" bash -c '
  cd "$(mktemp -d)" || exit 1
  "$1" >/dev/null 2>&1 &
  program=$!
  sleep 5
  if ! kill -0 "$program" 2>/dev/null; then
    echo "skipped: the program did not start"
    exit 1
  fi
  TOREBINA_BENCH_CHILD=1 TOREBINA_BENCH_LABEL="with the extension, program registered" "$2" gnome_shell_cpu
  kill "$program"
  wait "$program"' _ "$build/src/torebina" "$bench"
