#!/usr/bin/env bash
# Runs one command inside a private test desktop and ends, by PID, only what it started:
#   test-desktop.sh [--wm] COMMAND [ARGS...]
# Xvfb picks a free display itself (-displayfd), so other servers on the machine are safe.
# The desktop gets its own XDG_RUNTIME_DIR (the accessibility bus lives there) and its own
# D-Bus session; --wm adds openbox as the window manager.
set -uo pipefail

with_wm=0
if [[ "${1:-}" == "--wm" ]]; then
  with_wm=1
  shift
fi
if (($# == 0)); then
  echo "usage: $0 [--wm] COMMAND [ARGS...]" >&2
  exit 2
fi

runtime_dir=$(mktemp -d "${TMPDIR:-/tmp}/torebina-desktop.XXXXXX")
chmod 700 "$runtime_dir"
pids=()

cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null
  done
  rm -rf "$runtime_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
  3>"$runtime_dir/display" 2>"$runtime_dir/xvfb.log" &
pids+=($!)
for _ in $(seq 200); do
  [[ -s "$runtime_dir/display" ]] && break
  sleep 0.05
done
if [[ ! -s "$runtime_dir/display" ]]; then
  echo "test-desktop: Xvfb did not start" >&2
  cat "$runtime_dir/xvfb.log" >&2
  exit 1
fi

export DISPLAY=":$(head -n 1 "$runtime_dir/display")"
export XDG_RUNTIME_DIR="$runtime_dir"
# The accessibility bus keeps its switches in the desktop settings (dconf), which live in the
# user's configuration folder: a private one keeps a test from turning them on for the user.
export XDG_CONFIG_HOME="$runtime_dir/config"
mkdir -p "$XDG_CONFIG_HOME"
# An X11 session, whatever session the caller runs in: the program picks its backends by these.
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS XDG_CURRENT_DESKTOP
export XDG_SESSION_TYPE=x11

if ((with_wm)); then
  openbox --sm-disable >"$runtime_dir/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi

dbus-run-session -- "$@"
