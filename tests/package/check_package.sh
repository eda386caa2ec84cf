#!/usr/bin/env bash
# Builds the Debian package from a built tree with CPack, without compiling anything again, and
# checks it without installing it: its name, its file list, its control fields, its files with
# the programs made to read them (desktop-file-validate, appstreamcli, lintian, dpkg-deb), and
# that the program unpacked into a staging folder starts from there on a private test desktop
# with the desktop entry's Exec line and reads captions with its OCR data.
#   check_package.sh BUILD_DIR VERSION STAGED_START_TEST
set -euo pipefail
build=$1
version=$2
start_test=$3
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/torebina-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
deb="$work/out/torebina_${version}_amd64.deb"
if [[ ! -f "$deb" ]]; then
  echo "FAIL: no $(basename "$deb"); CPack made:" >&2
  ls "$work/out" >&2
  exit 1
fi

# The file list: what the menu, the icon theme, the software centre and the manual need, all of
# it owned by root, nothing outside /usr.
dpkg-deb --contents "$deb" >"$work/contents"
awk '{ print $6 }' "$work/contents" | sed 's|^\./|/|; s|/$||' | sort >"$work/files"
expected=(
  /usr/bin/torebina
  /usr/share/applications/torebina.desktop
  /usr/share/icons/hicolor/scalable/apps/torebina.svg
  /usr/share/icons/hicolor/48x48/apps/torebina.png
  /usr/share/icons/hicolor/256x256/apps/torebina.png
  /usr/share/metainfo/torebina.metainfo.xml
  /usr/share/man/man1/torebina.1.gz
  /usr/share/doc/torebina/copyright
  /usr/share/doc/torebina/changelog.gz
)
# The program's own data, when the build made any, go along whole.
if [[ -d "$build/share/torebina" ]]; then
  while IFS= read -r file; do
    expected+=("/usr/share/torebina/${file#"$build/share/torebina/"}")
  done < <(find "$build/share/torebina" -type f)
fi
for file in "${expected[@]}"; do
  grep -qxF "$file" "$work/files" || fail "the package lacks $file"
done
grep -v -e '^/usr$' -e '^/usr/' "$work/files" | grep . && fail "files outside /usr"
awk '$2 != "root/root" { print }' "$work/contents" | grep . && fail "files not owned by root"

# Control fields: the libraries shlibdeps found, what the program opens at run time, the
# programs it starts; nothing of this build tree.
depends=$(dpkg-deb --field "$deb" Depends)
recommends=$(dpkg-deb --field "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
for package in libqt6core6 libqt6gui6 libqt6widgets6 libtesseract5 libatspi2.0-0 libzip4 \
  libpng16-16 libcairo2 libpangocairo-1.0-0 libqpdf29 tesseract-ocr-jpn tesseract-ocr-eng; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done
for package in xdg-utils kolourpaint fonts-ipafont-gothic; do
  grep -qE "(^|, )$package( |,|$)" <<<"$recommends" || fail "Recommends lacks $package"
done
# Every package named is one Debian knows, so none can come from here.
read -ra named < <(sed 's/([^)]*)//g; s/[,|]/ /g' <<<"$depends, $recommends")
apt-cache policy "${named[@]}" 2>/dev/null | grep -v '^ ' | sed 's/:$//' >"$work/known"
for package in "${named[@]}"; do
  grep -qxF "$package" "$work/known" || fail "Debian has no package $package"
done
[[ $(dpkg-deb --field "$deb" Version) == "$version" ]] || fail "Version is not $version"
[[ $(dpkg-deb --field "$deb" Architecture) == amd64 ]] || fail "Architecture is not amd64"

# The files as their readers read them.
dpkg-deb --extract "$deb" "$work/stage"
stage="$work/stage"
out=$(desktop-file-validate "$stage/usr/share/applications/torebina.desktop" 2>&1) ||
  fail "desktop-file-validate failed"
[[ -z "$out" ]] || fail "desktop-file-validate: $out"
appstreamcli validate --no-net "$stage/usr/share/metainfo/torebina.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log" >&2; fail "appstreamcli validate reported warnings or errors"; }
grep -qF "<release version=\"$version\"" "$stage/usr/share/metainfo/torebina.metainfo.xml" ||
  fail "the metainfo has no release $version"
for size in 48 256; do
  # The width and height in the PNG's header.
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 \
    "$stage/usr/share/icons/hicolor/${size}x${size}/apps/torebina.png")
  [[ "$w $h" == "$size $size" ]] || fail "the ${size} px icon is ${w}x${h}"
done
zcat "$stage/usr/share/doc/torebina/changelog.gz" | head -n 1 | grep -qF "torebina ($version)" ||
  fail "the changelog does not start with $version"

# Any warning fails as an error does; infos (the hardening of a build without Debian's flags)
# are shown.
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1 || fail "lintian"
cat "$work/lintian.log"

# Nothing of the build tree in the program: no run path, no library that is not the system's.
binary="$stage/usr/bin/torebina"
readelf --dynamic "$binary" | grep -E 'R(UN)?PATH' && fail "the program carries a run path"
ldd "$binary" >"$work/ldd" 2>&1 || fail "ldd failed"
grep -e 'not found' -e "$build" -e "$stage" "$work/ldd" && fail "libraries not from the system"
grep -rlF "$build" "$stage" && fail "files name the build tree"

if ((failures)); then
  echo "$failures checks failed" >&2
  exit 1
fi

TOREBINA_STAGE="$stage" "$root/scripts/test-desktop.sh" "$start_test"
