#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test, needing no display (tests that need
# one start a private desktop each, scripts/test-desktop.sh). Three stages, each with its own
# build folder:
#   build/test  the plain build: every program, benchmark and tool, and every test, including
#               the outside programs that read what we write (LibreOffice, Chromium, python-docx,
#               KolourPaint)
#   build/asan  address and undefined-behaviour sanitizers: the tests labelled "address"
#   build/tsan  thread sanitizer: the tests labelled "thread" (capture workers, thumbnail loader,
#               history file, hooks)
# A sanitizer stage builds only the programs of its label (the target <label>_tests) and runs
# only the tests with that label. Labels, and the split of a test program into one ctest entry
# per GoogleTest suite or test so that ctest -j spreads it over the cores, are set where the
# test is added (torebina_suites in tests/CMakeLists.txt); a test whose cost is an outside
# program that a sanitizer does not look into stays in the plain stage (PLAIN_SUITES there).
#
# One stage's tests run at a time, and the sanitizer builds run beneath them at a lower
# priority: most tests spend their time waiting for a program or a window, and the compilers
# take the idle cores without slowing what the tests time. Builds use Ninja, precompiled
# headers, unity builds (CMakeLists) and ccache, whose cache lies outside the clone and serves
# every clone on the machine.
# In a build folder that has run them before, the entries that passed there and use nothing that
# has changed since are left out (scripts/test-cache.py says how that is known); a fresh clone
# runs every entry.
#   scripts/test.sh          what CI runs
#   scripts/test.sh --plain  the plain stage alone, for every day
#   scripts/test.sh --all    every entry, whether or not anything changed
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

plain_only=0
for option in "$@"; do
  case $option in
    --plain) plain_only=1 ;;
    --all) export TOREBINA_TEST_ALL=1 ;;
    *)
      echo "usage: $0 [--plain] [--all]" >&2
      exit 2
      ;;
  esac
done

"$root/scripts/setup.sh" --tests

jobs=$(nproc)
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

# build BUILD_DIR TARGET CMAKE_ARGS...
build() {
  local dir=$1 target=$2
  shift 2
  # A folder made by another generator cannot be reused.
  if [[ -f $dir/CMakeCache.txt ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -S "$root" -B "$dir" "${cmake_options[@]}" "$@" >/dev/null || return
  cmake --build "$dir" -j "$jobs" --target "$target"
}

# run_ctest BUILD_DIR CTEST_FILTER...: runs the stage's entries but those that passed in this
# folder before and use nothing that has changed since (scripts/test-cache.py).
run_ctest() {
  local dir=$1 left_out outcome=0
  shift
  left_out=$("$root/scripts/test-cache.py" select "$dir" "$@") || return
  if [[ $left_out == ALL ]]; then
    return 0
  fi
  env -u DISPLAY -u WAYLAND_DISPLAY ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" \
    ${left_out:+-E "$left_out"} || outcome=$?
  "$root/scripts/test-cache.py" record "$dir" "$outcome"
  return "$outcome"
}

stage_times=()
# timed NAME COMMAND...: runs the command and notes how long it took.
timed() {
  local name=$1 start=$SECONDS outcome=0
  shift
  "$@" || outcome=$?
  stage_times+=("$(printf '%-15s %4d s' "$name" $((SECONDS - start)))")
  return "$outcome"
}

plain="$root/build/test"
asan="$root/build/asan"
tsan="$root/build/tsan"

status=0
timed "plain build" build "$plain" all -DCMAKE_BUILD_TYPE=RelWithDebInfo || status=$?
if ((status)); then
  printf '%s\n' "${stage_times[@]}"
  exit "$status"
fi
# The browser test's driver, playwright-core, from npm at the locked version, installed again
# only when the lock file changed; the browser itself is Debian's chromium.
browser="$root/tests/reports/browser"
if ! cmp -s "$browser/package-lock.json" "$browser/node_modules/.installed-lock.json"; then
  (cd "$browser" && npm ci --no-audit --no-fund --loglevel=error &&
    cp package-lock.json node_modules/.installed-lock.json)
fi

if ((plain_only)); then
  timed "plain tests" run_ctest "$plain" || status=1
  printf '%s\n' "${stage_times[@]}"
  exit "$status"
fi

# The sanitizer builds, one after the other, in a process group of their own (so that an
# interruption ends them) and at a lower priority than the tests. Each leaves its output in
# build.log of its folder and, once done, "STATUS SECONDS" in a file named after its label.
builds=$(mktemp -d "${TMPDIR:-/tmp}/torebina-builds.XXXXXX")
set -m
(
  set +m
  renice -n 10 -p "$BASHPID" >/dev/null
  sanitizer_build() {
    local label=$1 dir=$2 start=$SECONDS outcome=0
    shift 2
    mkdir -p "$dir"
    build "$dir" "${label}_tests" -DCMAKE_BUILD_TYPE=Debug "$@" >"$dir/build.log" 2>&1 ||
      outcome=$?
    echo "$outcome $((SECONDS - start))" >"$builds/$label"
  }
  sanitizer_build address "$asan" -DTOREBINA_SANITIZE=address,undefined
  sanitizer_build thread "$tsan" -DTOREBINA_SANITIZE=thread
) </dev/null &
builder=$!
set +m

interrupted() {
  kill -TERM -- -"$builder" 2>/dev/null
  wait "$builder" 2>/dev/null
  rm -rf "$builds"
  exit 130
}
trap interrupted INT TERM

# built LABEL DIR: waits for that sanitizer build and says whether it succeeded.
built() {
  local label=$1 dir=$2 outcome seconds
  while [[ ! -s $builds/$label ]]; do
    if ! kill -0 "$builder" 2>/dev/null && [[ ! -s $builds/$label ]]; then
      echo "The $label build ended without a result; its output:"
      cat "$dir/build.log" 2>/dev/null
      return 1
    fi
    sleep 1
  done
  read -r outcome seconds <"$builds/$label"
  stage_times+=("$(printf '%-15s %4d s, beneath the tests' "$label build" "$seconds")")
  if ((outcome)); then
    echo "The $label build failed; its output ($dir/build.log):"
    cat "$dir/build.log"
    return 1
  fi
}

# A failing stage does not end the command: the later stages' findings still come.
timed "plain tests" run_ctest "$plain" || status=1
if built address "$asan"; then
  # Leak reports are off: Qt, fontconfig and GLib keep process-lifetime allocations.
  ASAN_OPTIONS=detect_leaks=0 timed "address tests" run_ctest "$asan" -L '^address$' || status=1
else
  status=1
fi
if built thread "$tsan"; then
  TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/tsan.supp" \
    timed "thread tests" run_ctest "$tsan" -L '^thread$' || status=1
else
  status=1
fi

wait "$builder" || true
rm -rf "$builds"
printf '%s\n' "${stage_times[@]}"
exit "$status"
