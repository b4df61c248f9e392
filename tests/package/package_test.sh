#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a temporary root and runs
# the installed programs from there: both --version answers, a virtual run of sumbra-cli, and
# a start of sumbra that must leave its manual in share/sumbra. lintian must report no error.
# Usage: package_test.sh BUILD_DIR PROJECT_VERSION
set -euo pipefail
build=$1
version=$2

work=$(mktemp -d)
gui_pid=
cleanup() {
  [[ -n $gui_pid ]] && kill "$gui_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/sumbra_*.deb)
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version $(dpkg-deb -f "$deb" Version)"
dpkg-deb -f "$deb" Depends | grep -q 'fonts-ipafont-gothic' || fail "Depends lacks the font"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries"
dpkg-deb -f "$deb" Recommends | grep -q 'qt6-translations-l10n' || fail "Recommends lacks the Qt translations"

root=$work/root
dpkg -x "$deb" "$root"
for f in usr/bin/sumbra usr/bin/sumbra-cli usr/share/sumbra/Sumbra.hlp \
  usr/share/applications/org.sumbra.Sumbra.desktop \
  usr/share/metainfo/org.sumbra.Sumbra.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/org.sumbra.Sumbra.svg \
  usr/share/icons/hicolor/48x48/apps/org.sumbra.Sumbra.png \
  usr/share/man/man1/sumbra.1.gz usr/share/man/man1/sumbra-cli.1.gz \
  usr/share/bash-completion/completions/sumbra-cli usr/share/doc/sumbra/copyright; do
  [[ -f $root/$f ]] || fail "$f is not in the package"
done
[[ ! -e $root/usr/bin/sumbra-window-shot ]] || fail "a development tool is in the package"

# The installed programs run with a home of their own, so nothing of the user's is read.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
[[ $("$root/usr/bin/sumbra-cli" --version) == "sumbra-cli $version" ]] || fail "sumbra-cli --version"
[[ $("$root/usr/bin/sumbra" --version) == "sumbra $version" ]] || fail "sumbra --version"
[[ ! -e $XDG_CONFIG_HOME ]] || fail "sumbra --version touched the settings folder"

# A virtual copy: the row says what would be copied, the destination stays empty.
mkdir -p "$work/src" "$work/dst"
printf 'data\r\n' >"$work/src/A.TXT"
out=$("$root/usr/bin/sumbra-cli" exec --drive "S=$work/src" --drive "D=$work/dst" 'COPY S:\A.TXT D:\') ||
  fail "sumbra-cli exec exited $?"
grep -q 'A.TXT' <<<"$out" || fail "no result row for A.TXT: $out"
[[ -z $(ls -A "$work/dst") ]] || fail "the virtual run wrote to the destination"

# The installed desktop program keeps its files in the settings folder and reads its manual
# in share/sumbra, leaving nothing of the package there.
"$root/usr/bin/sumbra" >"$work/gui.log" 2>&1 &
gui_pid=$!
for _ in $(seq 100); do
  [[ -e $XDG_CONFIG_HOME/sumbra/Sumbra.tmp ]] && break
  kill -0 "$gui_pid" 2>/dev/null || { cat "$work/gui.log"; fail "sumbra ended at start-up"; }
  sleep 0.1
done
[[ -e $XDG_CONFIG_HOME/sumbra/Sumbra.tmp ]] || fail "sumbra made no keyboard-input file"
[[ ! -e $XDG_CONFIG_HOME/sumbra/Sumbra.hlp ]] || fail "the manual was copied to the settings folder"
[[ ! -e $root/usr/bin/Sumbra.ini && ! -e $root/usr/bin/Sumbra.tmp ]] || fail "files written into bin"
kill "$gui_pid"
wait "$gui_pid" 2>/dev/null || true
gui_pid=

# lintian: errors fail the test, warnings are shown.
set +e
lintian_out=$(lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1)
lintian_rc=$?
set -e
grep -v 'root privileges' <<<"$lintian_out" || true
((lintian_rc == 0)) || fail "lintian reports errors"
echo "package test passed: $(basename "$deb")"
