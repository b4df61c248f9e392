#!/usr/bin/env bash
# Runs the example script examples/backup.txt (Shift-JIS, CR LF) with the built sumbra-cli,
# in virtual mode over the example folder examples/data, mapped as drive E:. Virtual mode
# reports what the script would do and changes nothing. Extra arguments are passed on
# (for example --format tsv).
set -euo pipefail
cd "$(dirname "$0")/.."
exec build/sumbra-cli run --virtual --drive E=examples/data "$@" examples/backup.txt
