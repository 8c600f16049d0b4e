#!/usr/bin/env bash
# Pens wider than a pixel: 20,000 random lines (BENCH_LINES) on a 1200 x 800 canvas and 2,000
# long diagonals, each at width 1 and width 3.
# MIRVANO_BUILD_DIR chooses the build directory (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRVANO_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target widepen_bench -j "${MIRVANO_JOBS:-4}"
"$build/bench/widepen_bench" "${BENCH_LINES:-20000}"
