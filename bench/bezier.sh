#!/usr/bin/env bash
# Long Bezier records: an enhanced metafile with one PolyBezier record of 40,000 curves
# (BENCH_CURVES) played onto a 1200 x 800 surface with a thin pen and one 3 pixels wide; the
# times and the peak memory.
# MIRVANO_BUILD_DIR chooses the build directory (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRVANO_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bezier_bench -j "${MIRVANO_JOBS:-4}"
"$build/bench/bezier_bench" "${BENCH_CURVES:-40000}"
