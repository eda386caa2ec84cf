#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds the tests again with the
# address and undefined-behaviour sanitizers and runs them once more (all but the LibreOffice
# conversion), and the unit, widget and hooks' tests with the thread sanitizer. Needs no display:
# tests that need one start their own private desktop (scripts/test-desktop.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

"$root/scripts/setup.sh" --tests

cmake_options=(-G Ninja -DBUILD_TESTING=ON -DTOREBINA_WERROR=ON)
if command -v ccache >/dev/null; then
  cmake_options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths inside the clone count relative to it, so that another clone's compiles are hits.
  # The precompiled headers need the sloppiness: ccache cannot see which macros they use, and
  # the header is always newer than the compiles that follow it at once. The inode cache
  # spares hashing the large precompiled header again for every file.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true CCACHE_INODECACHE=true
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
if command -v mold >/dev/null; then
  cmake_options+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold)
fi

# configure BUILD_DIR CMAKE_ARGS...
configure() {
  # A folder made by another generator cannot be reused.
  if [[ -f $1/CMakeCache.txt ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$1/CMakeCache.txt"; then
    rm -rf "$1"
  fi
  cmake -S "$root" -B "$1" "${cmake_options[@]}" "${@:2}" >/dev/null
}

run_ctest() {
  env -u DISPLAY -u WAYLAND_DISPLAY ctest --test-dir "$1" --output-on-failure -j "$jobs" "${@:2}"
}

build="$root/build/test"
configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
# The browser test's driver, playwright-core, from npm at the locked version; the browser itself
# is Debian's chromium.
(cd "$root/tests/reports/browser" && npm ci --no-audit --no-fund --loglevel=error)
run_ctest "$build"

# The sanitizer builds make only the programs of their label (the target <label>_tests) and run
# only the tests with that label (see torebina_suites in tests/CMakeLists.txt).
asan="$root/build/asan"
configure "$asan" -DCMAKE_BUILD_TYPE=Debug -DTOREBINA_SANITIZE=address,undefined
cmake --build "$asan" -j "$jobs" --target address_tests
# Leak reports are off: Qt, fontconfig and GLib keep process-lifetime allocations.
ASAN_OPTIONS=detect_leaks=0 run_ctest "$asan" -L '^address$'

# The thread sanitizer over the threaded parts: capture workers, the thumbnail loader, the
# history file, the hooks.
tsan="$root/build/tsan"
configure "$tsan" -DCMAKE_BUILD_TYPE=Debug -DTOREBINA_SANITIZE=thread
cmake --build "$tsan" -j "$jobs" --target thread_tests
TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp" run_ctest "$tsan" -L '^thread$'
