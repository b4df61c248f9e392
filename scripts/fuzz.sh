#!/usr/bin/env bash
# Fuzzes the parsers and text rules with libFuzzer: scripts/fuzz.sh [TARGET] [SECONDS] [-- OPTIONS]
# builds the targets of fuzz/targets with clang, the address and undefined-behaviour checks in
# build-fuzz, then runs TARGET (default: every target, one after the other) for SECONDS each
# (default 60). OPTIONS go to libFuzzer as they are (for example -jobs=4 or -only_ascii=1).
#
# New inputs that reach new code land in build-fuzz/corpus/TARGET; the seeds in
# fuzz/corpus/TARGET and the kept regression inputs in fuzz/regressions/TARGET are read, never
# written. An input that breaks a property is saved as build-fuzz/findings/TARGET/crash-*;
# copy it to fuzz/regressions/TARGET once it is fixed, so every test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

target="${1:-all}"
seconds="${2:-60}"
shift $(( $# < 2 ? $# : 2 ))
[ "${1:-}" = "--" ] && shift
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "fuzz.sh: SECONDS must be a whole number above 0, not '$seconds'" >&2
  exit 2
fi

targets=()
for source in fuzz/targets/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
if [ "$target" != "all" ]; then
  if [ ! -f "fuzz/targets/$target.cpp" ]; then
    echo "fuzz.sh: no target '$target'; the targets are: ${targets[*]}" >&2
    exit 2
  fi
  targets=("$target")
fi

scripts/install-deps.sh fuzz
clang="${CLANG:-clang++-14}"
command -v "$clang" >/dev/null || clang="clang++"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$clang" -DSUMBRA_LIBFUZZER=ON >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

# Leaks are not what these targets look for, and the fuzzer keeps one run state per process.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
status=0
for name in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$name"
  findings="build-fuzz/findings/$name"
  mkdir -p "$corpus" "$findings"
  echo "== $name: $seconds s"
  seeds=("fuzz/corpus/$name")
  [ -d "fuzz/regressions/$name" ] && seeds+=("fuzz/regressions/$name")
  if ! "build-fuzz/fuzz/fuzz_$name" "$corpus" "${seeds[@]}" -max_total_time="$seconds" \
      -artifact_prefix="$findings/" -print_final_stats=1 "$@"; then
    echo "== $name: an input broke a property; it is in $findings/" >&2
    status=1
  fi
done
exit $status
