#!/usr/bin/env bash
# Loading large pictures: a 6000 x 4000 picture as a 24-bit BMP and as a PNG, each loaded
# through the canvas's picture loader.
# MIRVANO_BUILD_DIR chooses the build directory (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRVANO_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target picture_bench -j "${MIRVANO_JOBS:-4}"
"$build/bench/picture_bench" "$@"
