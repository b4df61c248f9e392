#!/usr/bin/env bash
# Builds everything and starts the desktop program build/sumbra. Without a display it says
# how to start it under a virtual one. JOBS limits the parallel build (default: every core).
# The command-line example runs with: examples/run-example.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "${JOBS:-$(nproc)}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'TEXT'
No display to show the window on. Start it on a virtual screen:
  xvfb-run -a -s '-screen 0 1280x1024x24' build/sumbra
or take pictures of the windows after one virtual run:
  xvfb-run -a -s '-screen 0 1280x1024x24' build/sumbra-window-shot main.png results.png
The command-line front end needs no display: examples/run-example.sh
TEXT
  exit 1
fi
exec build/sumbra "$@"
