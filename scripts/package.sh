#!/usr/bin/env bash
# Installs what is missing, builds the program with Debian's hardening flags, and makes the
# Debian package torebina_<version>_amd64.deb in the current working directory:
#   scripts/package.sh
#   sudo apt-get install ./torebina_<version>_amd64.deb
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/package"
out=$(pwd)

"$root/scripts/setup.sh"
# From the source folder: its -ffile-prefix-map keeps that folder's path out of the program.
CXXFLAGS="$(cd "$root" && dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target torebina desktop_data ocr_models
cpack --config "$build/CPackConfig.cmake" -B "$build/cpack" >/dev/null
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="torebina_${version}_amd64.deb"
cp "$build/cpack/$deb" "$out/$deb"
echo "$out/$deb"
