#!/usr/bin/env bash
# Builds everything and shows the program at work: sumbra-cli runs the example script over
# the example folder in virtual mode (nothing on disk changes). JOBS limits the parallel
# build (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "${JOBS:-$(nproc)}"
exec examples/run-example.sh "$@"
