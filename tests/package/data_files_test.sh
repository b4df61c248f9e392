#!/usr/bin/env bash
# The files an installed program brings, as the build makes them: the desktop entry and the
# AppStream metadata pass their validators, the manual pages render without a warning and
# name every option and exit code, and the icons have the sizes their folders say.
# Usage: data_files_test.sh SOURCE_DIR BUILD_DATA_DIR
set -euo pipefail
source_dir=$1
data=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$source_dir/data/org.sumbra.Sumbra.desktop" || fail "desktop entry"
grep -qx 'Categories=Utility;FileTools;' "$source_dir/data/org.sumbra.Sumbra.desktop" ||
  fail "desktop entry categories"
grep -q '^Name\[ja\]=' "$source_dir/data/org.sumbra.Sumbra.desktop" || fail "no Japanese name"
appstreamcli validate --no-net "$data/org.sumbra.Sumbra.metainfo.xml" || fail "AppStream metadata"

for page in sumbra.1 sumbra-cli.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$data/man/$page.gz" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$page: $warnings"
done
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$data/man/sumbra-cli.1.gz" 2>/dev/null)
for word in --real --virtual --dry-run --keep --no-keep --quiet --ini --drive --answer --format --sort --mask --attr --version runs undo KeepOld \
  REPLACE ADD COPY XCOPY MOVE DEL CD MD RD FILEDATE PAUSE REM END '[Drives]'; do
  grep -qF -- "$word" <<<"$text" || fail "sumbra-cli(1) does not name $word"
done
for code in 0 1 2 3; do
  sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$text" | grep -qE "^ +$code\b" ||
    fail "sumbra-cli(1) does not explain exit code $code"
done

for png in "$data"/icons/*/org.sumbra.Sumbra.png; do
  size=$(basename "$(dirname "$png")")
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [[ $w == "$size" && $h == "$size" ]] || fail "$png is ${w}x${h}"
done
echo "data files test passed"
