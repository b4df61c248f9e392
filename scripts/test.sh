#!/usr/bin/env bash
# Checks the formatting, builds everything with warnings as errors and runs every test, then
# builds the tests again with AddressSanitizer and UndefinedBehaviorSanitizer and runs them
# once more. CI runs the same command. The tests include one fuzz_replay.TARGET entry per
# fuzz target: it runs the target over its seed corpus and its kept regression inputs, with
# no fuzzing, and fails when one breaks a property.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/check-format.sh

jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DSUMBRA_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The sanitizer build needs no benchmarks and no debug information; it only runs the tests.
# Its warnings are not errors: the sanitizers make the compiler warn about code it cannot
# see through, and the plain build above already holds every warning.
cmake -S . -B build-sanitize -G Ninja -DSUMBRA_WERROR=OFF -DSUMBRA_SANITIZE=ON \
  -DSUMBRA_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O1
cmake --build build-sanitize -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# The Windows build, cross-compiled and run under Wine, against the native build above.
scripts/test-windows.sh
