#!/usr/bin/env bash
# Sets up what is missing, then configures and builds the project into build/ (or
# $MIRVANO_BUILD_DIR): the program, the libraries and every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/configure.sh" "$@"
build=${MIRVANO_BUILD_DIR:-$root/build}
cmake --build "$build" -j "${MIRVANO_JOBS:-$(nproc)}"
