#!/usr/bin/env bash
# Converts the sample table people.csv to a dBase table and that table back to CSV with the
# program's command-line batch, and shows where the outputs went. Sets up what is missing and
# builds the program first (the program alone, not the tests; a repeat finds it built). OUT
# chooses the output directory (default examples/out).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRVANO_BUILD_DIR:-$root/build}
out=${OUT:-$root/examples/out}
# Set up and configured once; from then on the build itself notices a changed CMakeLists.txt.
if [ ! -f "$build/build.ninja" ]; then
  bash "$root/scripts/configure.sh"
fi
cmake --build "$build" -j "${MIRVANO_JOBS:-$(nproc)}" --target mirvano
mkdir -p "$out"
cp "$root/examples/people.csv" "$out/people.csv"
cd "$out"
# The window shows itself while a batch runs; without a display it runs offscreen.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
"$build/app/mirvano" people.csv people.dbf "$root/examples/csv2dbf.mcf"
"$build/app/mirvano" people.dbf people_back.csv "$root/examples/dbf2csv.mcf"
echo
echo "dBase table:      $out/people.dbf"
echo "back to CSV:      $out/people_back.csv (UTF-8)"
echo
cat "$out/people_back.csv"
