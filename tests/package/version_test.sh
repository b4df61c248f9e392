#!/usr/bin/env bash
# Both programs of a build answer --version with the project's version. The desktop program
# answers without a display and before it starts: a copy of it in a folder of its own leaves
# no settings or keyboard-input file there, and no settings folder in the home.
# Usage: version_test.sh SUMBRA SUMBRA_CLI PROJECT_VERSION
set -euo pipefail
sumbra=$1
cli=$2
version=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cp "$sumbra" "$work/sumbra"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
for option in --version --help; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/sumbra" "$option") ||
    fail "sumbra $option exited $?"
  [[ $(ls -A "$work") == $'home\nsumbra' ]] || fail "sumbra $option wrote: $(ls -A "$work")"
  [[ -z $(ls -A "$HOME") ]] || fail "sumbra $option touched the home folder"
done
[[ $("$work/sumbra" --version) == "sumbra $version" ]] || fail "sumbra --version"
[[ $("$cli" --version) == "sumbra-cli $version" ]] || fail "sumbra-cli --version"
# --version stands alone: a command word is no longer needed for it.
[[ $("$cli" --version 2>&1) != *required* ]] || fail "sumbra-cli --version asks for a command"
echo "version test passed: $version"
