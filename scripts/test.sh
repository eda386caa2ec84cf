#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds the tests again with the
# address and undefined-behaviour sanitizers and runs them once more, and the unit and widget
# tests with the thread sanitizer. Needs no display: tests that need one start their own private
# desktop (scripts/test-desktop.sh).
#   scripts/test.sh                    what CI runs
#   scripts/test.sh --thread-sanitizer also the hooks' tests under the thread sanitizer
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

"$root/scripts/setup.sh" --tests

run_ctest() {
  env -u DISPLAY -u WAYLAND_DISPLAY ctest --test-dir "$1" --output-on-failure -j "$jobs" "${@:2}"
}

build="$root/build/test"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DTOREBINA_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
# The browser test's driver, playwright-core, from npm at the locked version; the browser itself
# is Debian's chromium.
(cd "$root/tests/reports/browser" && npm ci --no-audit --no-fund --loglevel=error)
run_ctest "$build"

sanitized=(unit_tests widget_tests x11_tests desktop_tests report_tests gnome_link_tests)
asan="$root/build/asan"
cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
  -DTOREBINA_SANITIZE=address,undefined >/dev/null
cmake --build "$asan" -j "$jobs" --target "${sanitized[@]}"
# Leak reports are off: Qt, fontconfig and GLib keep process-lifetime allocations.
ASAN_OPTIONS=detect_leaks=0 run_ctest "$asan" -R '^(unit|widget|x11|desktop|report|gnome_link)_tests$'

# The thread sanitizer over the threaded parts: capture workers, the thumbnail loader, the
# history file, the link to the GNOME Shell extension; --thread-sanitizer adds the hooks
# (x11_tests).
threaded=(unit_tests widget_tests gnome_link_tests)
pattern='^(unit|widget|gnome_link)_tests$'
if [[ "${1:-}" == "--thread-sanitizer" ]]; then
  threaded+=(x11_tests)
  pattern='^(unit|widget|gnome_link|x11)_tests$'
fi
tsan="$root/build/tsan"
cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
  -DTOREBINA_SANITIZE=thread >/dev/null
cmake --build "$tsan" -j "$jobs" --target "${threaded[@]}"
TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp" run_ctest "$tsan" -R "$pattern"
