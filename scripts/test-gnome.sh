#!/usr/bin/env bash
# Runs one command inside a private headless GNOME Shell session: Wayland with Xwayland, one
# 1920x1080 virtual monitor, its own system and session buses, PipeWire, home and runtime
# folder. Ends the whole session, and only it, when the command ends:
#   test-gnome.sh [--without-extension] EXTENSION_FOLDER COMMAND [ARGS...]
# EXTENSION_FOLDER is the built recorder@torebina folder of the shell's generation; it is
# installed for the session's user and enabled before the shell starts, unless
# --without-extension. The command sees WAYLAND_DISPLAY, DISPLAY and XAUTHORITY (Xwayland),
# XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP=GNOME and the session bus; the shell's Eval and
# Screenshot services answer it (see tests/gnome/test-helper@torebina). The command sees a /tmp
# of the session's own (below): what it runs and reads must lie elsewhere, or in this clone.
#
# The session runs in a PID namespace of its own: the shell, Xwayland and whatever the session
# bus started on demand end with it, and nothing outside it is touched. It has a /tmp of its own
# too, gone with it: Xwayland's lock files and sockets go there, and a killed session leaves its
# lock files behind. Mutter takes a lock for stale only when no process has its pid, and pids
# repeat from one namespace to the next, so left in the shared /tmp they pile up until no display
# number is free and the shell dies at start.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
helper="$here/../tests/gnome/test-helper@torebina"

if [[ "${1:-}" == "--inside" ]]; then
  shift
  with_extension=$1 extension=$2
  shift 2
  # Held open, the extension's folder stays readable once the new /tmp hides it.
  exec 3<"$extension" 4<"$helper"
  # A clone in /tmp would vanish with it: its top folder there is put back at the same path.
  root=$(cd "$here/.." && pwd -P)
  carried=""
  if [[ $root == /tmp/?* ]]; then
    carried=${root#/tmp/}
    carried=/tmp/${carried%%/*}
    exec 5<"$carried"
  fi
  mount -t tmpfs -o mode=1777 torebina-gnome /tmp || exit 1
  if [[ -n $carried ]]; then
    mkdir -p "$carried"
    # Not canonicalized: the link's target names the path that now lies in the new /tmp.
    mount --no-canonicalize --bind /proc/self/fd/5 "$carried" || exit 1
    exec 5<&-
  fi
  # Mutter wants the sockets' folder shared, as a system's is.
  mkdir -m 1777 /tmp/.X11-unix
  session=$(mktemp -d /tmp/torebina-gnome.XXXXXX)
  mkdir -p "$session/home" "$session/run"
  chmod 700 "$session/run"
  export TMPDIR=/tmp
  export HOME="$session/home" XDG_RUNTIME_DIR="$session/run" GSETTINGS_BACKEND=keyfile
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  export XDG_CACHE_HOME="$HOME/.cache"
  unset DISPLAY XAUTHORITY WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
  extensions="$XDG_DATA_HOME/gnome-shell/extensions"
  mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings" "$extensions"
  mkdir "$extensions/test-helper@torebina"
  cp -r /dev/fd/4/. "$extensions/test-helper@torebina/"
  enabled="'test-helper@torebina'"
  if ((with_extension)); then
    mkdir "$extensions/recorder@torebina"
    cp -r /dev/fd/3/. "$extensions/recorder@torebina/"
    enabled="'recorder@torebina', $enabled"
  fi
  exec 3<&- 4<&-
  # No welcome tour, no hot corner under a test's pointer, no blank screen or lock, and no
  # notification banner over the windows (unsafe mode announces itself with one).
  cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<EOF
[org/gnome/shell]
enabled-extensions=[$enabled]
welcome-dialog-last-shown-version='999'
[org/gnome/desktop/interface]
enable-hot-corners=false
[org/gnome/desktop/session]
idle-delay=uint32 0
[org/gnome/desktop/screensaver]
lock-enabled=false
[org/gnome/desktop/notifications]
show-banners=false
EOF

  # /run/systemd/seats exists in this container, so the shell wants a system bus and dies
  # without one: an empty private one does.
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$session/system_bus" \
    >"$session/system-bus.log" 2>&1 &
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
    >"$session/session-bus.log" 2>&1 &
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$session/system_bus"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  for _ in $(seq 100); do
    [[ -S "$session/system_bus" && -S "$XDG_RUNTIME_DIR/bus" ]] && break
    sleep 0.05
  done
  # Mutter's remote desktop, which the tests click through, needs PipeWire for its stream.
  pipewire >"$session/pipewire.log" 2>&1 &
  gnome-shell --headless --virtual-monitor 1920x1080 --wayland >"$session/shell.log" 2>&1 &
  shell=$!

  owner() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
  }
  ready=0
  for _ in $(seq 600); do
    if ! kill -0 "$shell" 2>/dev/null; then
      break
    fi
    if owner org.torebina.TestSession && { ((!with_extension)) || owner org.torebina.ShellRecorder; }; then
      ready=1
      break
    fi
    sleep 0.1
  done
  if ((!ready)); then
    echo "test-gnome: the shell did not come up" >&2
    tail -n 30 "$session/shell.log" >&2
    exit 1
  fi
  shell_environment() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
      --method org.gnome.Shell.Eval "imports.gi.GLib.getenv('$1')" |
      sed -nE "s/.*'\"(.*)\"'.*/\1/p"
  }
  export WAYLAND_DISPLAY=wayland-0 DISPLAY="$(shell_environment DISPLAY)"
  export XAUTHORITY="$(shell_environment XAUTHORITY)"
  export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
  "$@"
  exit $?
fi

with_extension=1
if [[ "${1:-}" == "--without-extension" ]]; then
  with_extension=0
  shift
fi
if (($# < 2)); then
  echo "usage: $0 [--without-extension] EXTENSION_FOLDER COMMAND [ARGS...]" >&2
  exit 2
fi
extension=$(cd "$1" && pwd) || exit 2
shift

namespace=(unshare --mount --pid --fork --kill-child --mount-proc)
if [[ $(id -u) -ne 0 ]]; then
  namespace=(unshare --user --map-root-user --mount --pid --fork --kill-child --mount-proc)
fi
# Every process of the namespace ends with its first one, which --kill-child ends with unshare.
# unshare itself ignores SIGTERM and SIGINT while it waits, hence SIGKILL.
"${namespace[@]}" "$0" --inside "$with_extension" "$extension" "$@" &
inside=$!
trap 'kill -KILL "$inside" 2>/dev/null' INT TERM
wait "$inside"
