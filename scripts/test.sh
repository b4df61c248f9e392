#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test. The tests include one
# fuzz_replay.TARGET entry per fuzz target: it runs the target over its seed corpus and its
# kept regression inputs, with no fuzzing, and fails when one breaks a property.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DSUMBRA_WERROR=ON
cmake --build build -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)"
