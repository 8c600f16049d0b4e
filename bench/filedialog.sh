#!/usr/bin/env bash
# The open dialog with many pasted names (bench/filedialog_bench.cpp): builds the benchmark and
# runs it for 125 to 2000 names (or the counts given) on Qt's offscreen screen.
# MIRVANO_BUILD_DIR chooses the build directory (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRVANO_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target filedialog_bench -j "${MIRVANO_JOBS:-4}" >/dev/null
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_RUNTIME_DIR=$runtime "$build/bench/filedialog_bench" "$@"
