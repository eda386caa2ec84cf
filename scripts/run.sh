#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program in the current working directory
# (its settings file and history folder go there).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target torebina -j "$(nproc)"
exec "$build/src/torebina" "$@"
