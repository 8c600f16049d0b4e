#!/usr/bin/env bash
# The start of a `mirvano` batch whose settings file is large: one file of about 16 MB (its keys,
# then a section of notes, one letter of code page 1252 in each line) saved once in code page
# 1252 and once in UTF-8, each converting a two-row CSV file. The settings are read from one copy
# of the file, decoded once, so the two starts take about the same time; target: the start with
# the file in code page 1252 takes at most 1.2 times the start with the file in UTF-8 (both
# medians of BENCH_RUNS runs, default 5). The status is non-zero where it takes longer or a run
# did not convert. BENCH_SETTINGS_MB chooses the size of the code page 1252 file (default 16,
# the UTF-8 one is about 2 % larger; both stay under the 16 MiB a settings file may hold).
# MIRVANO_BUILD_DIR chooses the build directory (default build/); the script builds `mirvano`
# there when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRVANO_BUILD_DIR:-$root/build}
megabytes=${BENCH_SETTINGS_MB:-16}
runs=${BENCH_RUNS:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mirvano="$build/app/mirvano"
if [ ! -x "$mirvano" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target mirvano -j "${MIRVANO_JOBS:-4}" >/dev/null
fi
source "$root/bench/batch_settings.sh"

printf 'ID,NAME,CITY,AMOUNT\n1,Anna,Rome,12.50\n2,Bert,Oslo,7.25\n' >"$tmp/in.csv"
settings utf8 "$csvIn$csvOut"
# A line of 65 bytes in UTF-8 (64 in code page 1252) with its CR LF, one "ß" in it.
note=$(printf 'Stra\xc3\x9fe 12, Abteilung Vertrieb und Verwaltung, Zimmer 304, Nord\r')
{
  printf '\r\n[Notes]\r\n'
  { yes "$note" || true; } | head -n "$((megabytes * 1000000 / 64))"
} >>"$tmp/utf8.mcf"
iconv -f UTF-8 -t CP1252 "$tmp/utf8.mcf" >"$tmp/cp1252.mcf"

# Prints the median start time of `runs` runs of the batch with settings file $1, in seconds.
median() {
  local times=() t
  for ((i = 0; i < runs; ++i)); do
    rm -f "$tmp/out.csv"
    /usr/bin/time -f '%e' -o "$tmp/time" "$mirvano" "$tmp/in.csv" "$tmp/out.csv" "$1" >/dev/null 2>"$tmp/err" ||
      { echo "the batch failed with $1:" >&2; cat "$tmp/err" >&2; return 1; }
    [ "$(tail -n +2 "$tmp/out.csv" | wc -l)" = 2 ] || { echo "the batch did not convert with $1" >&2; return 1; }
    times+=("$(tail -n 1 "$tmp/time")")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p"
}
ansi=$(median "$tmp/cp1252.mcf")
utf8=$(median "$tmp/utf8.mcf")
printf '%-40s %8d bytes  %6.2f s\n' 'settings file in code page 1252' "$(stat -c %s "$tmp/cp1252.mcf")" "$ansi"
printf '%-40s %8d bytes  %6.2f s\n' 'the same settings file in UTF-8' "$(stat -c %s "$tmp/utf8.mcf")" "$utf8"
awk -v a="$ansi" -v u="$utf8" 'BEGIN {
  r = u > 0 ? a / u : 0
  printf "ratio %.2f (target: at most 1.2)\n", r
  exit !(r <= 1.2)
}'
