#!/usr/bin/env bash
# Cross-builds the core tests and sumbra-cli for Windows with mingw-w64, runs the tests under
# Wine as an unprivileged user, and runs the same script with the native sumbra-cli and with
# sumbra-cli.exe on copies of one tree, comparing their result rows. Needs the native build
# in build/ (scripts/test.sh makes it first).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

packages=(g++-mingw-w64-x86-64-posix wine64 googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build-windows -G Ninja -DSUMBRA_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
cmake --build build-windows -j "$(nproc)"

# Wine run as root lets a copy overwrite a read-only file, as root bypasses the permission
# check Wine relies on; the tests run as an ordinary user, so the refusals are tested for real.
user="$(id -un)"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  user=sumbra-wine
  id "$user" >/dev/null 2>&1 || useradd --system --create-home --shell /usr/sbin/nologin "$user"
  run_as=(setpriv --reuid="$user" --regid="$user" --init-groups --reset-env --)
fi
work="$(mktemp -d /tmp/sumbra-windows-XXXXXX)"
cleanup() {
  # Wine's server writes the prefix until it has shut down. It keeps its socket below TMPDIR,
  # so the wait must be given the TMPDIR the programs ran with, or it finds no server to wait for.
  [ -d "$work/prefix" ] && "${run_as[@]}" env HOME="$work" TMPDIR="$work" WINEPREFIX="$work/prefix" \
    /usr/lib/wine/wineserver -w || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
# The native program is copied too: the user the tests run as may not reach this checkout
# (root's home is mode 700). It links no library of the build tree, so the file is all it needs.
cp build-windows/tests/platform_tests.exe build-windows/tests/core_tests.exe \
  build-windows/sumbra-cli.exe build/sumbra-cli "$work/"
[ "$(id -u)" -eq 0 ] && chown -R "$user:" "$work"

wine() {
  "${run_as[@]}" env HOME="$work" TMPDIR="$work" LANG=C.UTF-8 WINEPREFIX="$work/prefix" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=" TZ="${TZ:-UTC}" /usr/lib/wine/wine64 "$@"
}
# The first start creates the prefix (about 20 s).
wine cmd /c exit 0 >/dev/null 2>&1 || true

# Tests that cannot hold under Wine, for a reason of the host rather than of the backend's
# rules: names equal but for case (a Windows folder cannot hold two), and a file without the
# archive bit (Wine reports archive on every file whatever was set, where Windows keeps
# exactly the bits SetFileAttributesW was given). A folder link Wine makes to an absolute
# target is not seen as the folder it leads to, so the scan cannot follow one that is no loop.
known_differences="TransferTest.FirstOfTwoDestinationNamesEqualButForCaseDecides"
known_differences+=":Targets/LinkLoopTest.LinkBackToAnAncestorIsNotFollowed/*"
known_differences+=":TransferTest.AttributeMaskDecidesWhichFilesAreTaken"
for program in platform_tests core_tests; do
  (cd "$work" && wine "$program.exe" --gtest_filter="-$known_differences" --gtest_brief=1)
done

# One tree, two copies, the same script: the result rows must be the same. Japanese folder
# names, script lines, a --drive folder and a script file's name on the command line must
# arrive whole: Wine gives a program's main() its arguments in the ANSI code page of the
# locale, which for LANG=C.UTF-8 is 1252, where every Japanese character is '?'.
tree="$work/tree"
mkdir -p "$tree/src/SUB/DEEP" "$tree/src/EMPTY" "$tree/src/資料/下書き"
printf 'alpha' >"$tree/src/A.TXT"
printf 'bee' >"$tree/src/b.txt"
printf 'no dot' >"$tree/src/README"
printf 'deep' >"$tree/src/SUB/DEEP/C.DAT"
printf 'sub' >"$tree/src/SUB/D.TXT"
printf 'sales' >"$tree/src/資料/売上.TXT"
printf 'plan' >"$tree/src/資料/下書き/予定.TXT"
printf 'MD D:\\控え\r\nXCOPY S:\\資料 D:\\控え\r\nDEL D:\\控え\\下書き\\*.*\r\n' |
  iconv -f UTF-8 -t CP932 >"$tree/手順.TXT"
touch -d '2021-03-04 05:06:08' "$tree/src"/* "$tree/src/SUB"/* "$tree/src/SUB/DEEP"/* \
  "$tree/src/資料"/* "$tree/src/資料/下書き"/*
mkdir -p "$tree/dst"
printf 'old' >"$tree/dst/A.TXT"
touch -d '2020-01-01 00:00:00' "$tree/dst/A.TXT"
# Links that lead out of drive S:, a folder's and a file's, planted as a POSIX host has them.
# Wine shows such a link as the folder or file it leads to; the Windows program tells it is a
# link by where the host's own path of it leads, and refuses it as the native one does.
mkdir -p "$tree/outside" "$tree/src/LINKS"
printf 'secret' >"$tree/outside/SECRET.TXT"
ln -s ../../outside "$tree/src/LINKS/OUT"
ln -s ../../outside/SECRET.TXT "$tree/src/LINKS/LEAK.TXT"
cp -a "$tree" "$work/tree-native"
cp -a "$tree" "$work/tree-windows"
[ "$(id -u)" -eq 0 ] && chown -R "$user:" "$work"
# A copy into a folder that does not exist stops the run, so each destination is made first.
lines=('REPLACE S:\*.* D:\' 'ADD S:\*.TXT D:\' 'MD D:\OUT' 'XCOPY S:\SUB D:\OUT' 'MD D:\NODOT'
  'COPY S:\*. D:\NODOT' 'MOVE D:\OUT\DEEP\*.* D:\' 'DEL D:\NODOT\*.*' 'MD D:\表'
  'XCOPY S:\資料 D:\表' 'MD D:\写し' 'COPY J:\*.* D:\写し')
native() {
  (cd "$work/tree-native" && "${run_as[@]}" env TZ="${TZ:-UTC}" "$work/sumbra-cli" "$1" --real \
    --format tsv --drive "S=$work/tree-native/src" --drive "D=$work/tree-native/dst" \
    --drive "J=$work/tree-native/src/資料/下書き" "${@:2}") || true
}
windows() {
  local tree_windows="Z:${work//\//\\}\\tree-windows"
  (cd "$work/tree-windows" && wine "$work/sumbra-cli.exe" "$1" --real --format tsv \
    --drive "S=$tree_windows\\src" --drive "D=$tree_windows\\dst" \
    --drive "J=$tree_windows\\src\\資料\\下書き" "${@:2}") | tr -d '\r' || true
}
{ native exec "${lines[@]}"; native run 手順.TXT; } >"$work/native.tsv" 2>/dev/null
{ windows exec "${lines[@]}"; windows run 手順.TXT; } >"$work/windows.tsv" 2>/dev/null
# A run stops at its first failure, so each line through a link out runs on its own, and
# each must be told of the link, by a failure or by a notice that the link is left out. The
# words of each failure (its indented lines) name no host path, so they must be the same;
# the notices name one, and a search for folders alone may skip those about plain files,
# which Wine shows such a file link as.
link_lines=('COPY S:\LINKS\OUT\*.* D:\' 'COPY S:\LINKS\LEAK.TXT D:\' 'DEL S:\LINKS\OUT\*.*'
  'XCOPY S:\LINKS\OUT D:\' 'MOVE S:\LINKS\LEAK.TXT D:\')
untold=()
: >"$work/native-reasons.txt"
: >"$work/windows-reasons.txt"
for side in native windows; do
  for i in "${!link_lines[@]}"; do
    "$side" exec "${link_lines[$i]}" >>"$work/$side.tsv" 2>"$work/$side-link.err"
    tr -d '\r' <"$work/$side-link.err" | grep '^  ' >>"$work/$side-reasons.txt" || true
    grep -q 'ドライブの外を指すリンクです' "$work/$side-link.err" || untold+=("$side: ${link_lines[$i]}")
  done
done
# A wildcard search takes each entry as its folder lists it, and Wine lists a POSIX link to a
# file as that file: the native program leaves the link out with a notice, the Windows one
# lists it and refuses it when it opens it. Their rows differ there, and both must tell of the
# link and copy nothing through it.
for side in native windows; do
  "$side" exec 'COPY S:\LINKS\*.* D:\' >/dev/null 2>"$work/$side-link.err"
  grep -q 'ドライブの外を指すリンクです' "$work/$side-link.err" || untold+=("$side: COPY S:\LINKS\*.* D:\ (a wildcard search)")
done
if ! diff -u "$work/native.tsv" "$work/windows.tsv"; then
  echo "sumbra-cli.exe under Wine gave other result rows than the native sumbra-cli" >&2
  exit 1
fi
[ -s "$work/native.tsv" ] || { echo "the native sumbra-cli gave no result rows" >&2; exit 1; }
if ! diff -u "$work/native-reasons.txt" "$work/windows-reasons.txt"; then
  echo "sumbra-cli.exe under Wine gave other reasons for the links out of a drive" >&2
  exit 1
fi
if [ ${#untold[@]} -gt 0 ]; then
  printf 'not told of the link out of its drive: %s\n' "${untold[@]}" >&2
  exit 1
fi
for side in native windows; do
  if [ "$(cat "$work/tree-$side/outside/SECRET.TXT")" != secret ] ||
    [ -e "$work/tree-$side/dst/LEAK.TXT" ] || [ -e "$work/tree-$side/dst/SECRET.TXT" ]; then
    echo "the $side sumbra-cli reached a file outside its drives through a link" >&2
    exit 1
  fi
done
echo "Windows build: tests passed under Wine, and sumbra-cli.exe gave the native result rows"
