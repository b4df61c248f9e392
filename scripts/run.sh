#!/usr/bin/env bash
# Builds everything and starts the desktop program build/sumbra; without a display, on a
# virtual screen. JOBS limits the parallel build (default: every core).
# The command-line example runs with: examples/run-example.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "${JOBS:-$(nproc)}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'TEXT'
No display: the program starts on a virtual screen (Ctrl-C ends it). To see its windows,
take pictures of them after one virtual run:
  xvfb-run -a -s '-screen 0 1280x1024x24' build/sumbra-window-shot main.png results.png
The command-line front end needs no display: examples/run-example.sh
TEXT
  exec xvfb-run -a -s '-screen 0 1280x1024x24' build/sumbra "$@"
fi
exec build/sumbra "$@"
