#!/usr/bin/env bash
# Sets up what is missing, then configures the project into build/ (or $MIRVANO_BUILD_DIR).
# scripts/build.sh builds every target after it, examples/convert.sh the program alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build=${MIRVANO_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${MIRVANO_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
