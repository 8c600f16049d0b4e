#!/usr/bin/env bash
# Peak memory of the `mirvano` batch at the default threads on the benchmark table
# (bench/table.py, BENCH_ROWS rows, default 1,000,000, about 100 MB) and on an input of about
# 1 GB (the table's rows repeated BENCH_COPIES times, default 10), each converted CSV to CSV
# and CSV to dBase and that table sorted and filtered to dBase, the table also dBase to CSV. Prints
# each run's seconds and maximum resident set size (target: under 128 MB for every run, the
# same at 1 GB as at 100 MB). Lines of the longest length a line may have (1 MiB) are converted
# too, as a worker holds a whole line and its output however small the blocks are. Not a timed
# test: the times are for orientation only; the status is non-zero where a run passed 128 MB.
# The files go to a temporary folder under TMPDIR (at most about 3 GB at once: the 1 GB
# input, its dBase output and that one sorted, both removed before the CSV output is written).
# MIRVANO_BUILD_DIR chooses the build directory (default build/); the script builds
# `mirvano` there when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRVANO_BUILD_DIR:-$root/build}
rows=${BENCH_ROWS:-1000000}
copies=${BENCH_COPIES:-10}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mirvano="$build/app/mirvano"
if [ ! -x "$mirvano" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target mirvano -j "${MIRVANO_JOBS:-4}" >/dev/null
fi
source "$root/bench/batch_settings.sh"
settings csv2dbf "$csvIn" "$dbfOut"
settings dbf2csv "$dbfIn" "$csvOut"
settings sortfilter "$dbfIn" "$dbfOut" "$sortFilter"
settings csv2csv "$csvIn" "$csvOut"
settings csv2ansi "$csvIn" "${csvOut/utf8/ansi}"

/usr/bin/python3 "$root/bench/table.py" "$tmp/table.csv" "$rows"
{
  cat "$tmp/table.csv"
  for ((k = 1; k < copies; k++)); do tail -n +2 "$tmp/table.csv"; done
} >"$tmp/big.csv"

# 100 lines of about 1 MB: a value of letters that ANSI holds, so every byte is recoded.
/usr/bin/python3 -c '
import sys
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("ID,TEXT\n")
    for i in range(100): f.write(f"{i},\"" + "\u00e4b" * 340000 + "\"\n")
' "$tmp/long.csv"

over=0
# Runs the batch under /usr/bin/time; prints the line of one conversion.
run() {  # <label> <settings> <input> <output>
  /usr/bin/time -f '%e %M' -o "$tmp/time" "$mirvano" "$3" "$4" "$tmp/$2.mcf" >/dev/null 2>"$tmp/err" \
    || { cat "$tmp/err" >&2; exit 1; }
  local t m
  read -r t m <"$tmp/time"
  printf '%-24s %6d MB input  %6.2f s  %7d kB peak  %s\n' "$1" "$(( $(stat -c %s "$3") / 1000000 ))" "$t" "$m" \
    "$( ((m < 131072)) && echo 'under 128 MB' || echo 'OVER 128 MB')"
  ((m < 131072)) || over=1
}
run 'table csv -> dbf' csv2dbf "$tmp/table.csv" "$tmp/table.dbf"
run 'table dbf -> csv' dbf2csv "$tmp/table.dbf" "$tmp/out.csv"
run 'table filter+sort -> dbf' sortfilter "$tmp/table.dbf" "$tmp/sorted.dbf"
run 'table csv -> csv' csv2csv "$tmp/table.csv" "$tmp/out.csv"
rm -f "$tmp/table.dbf" "$tmp/sorted.dbf" "$tmp/out.csv"
run '1 GB csv -> dbf' csv2dbf "$tmp/big.csv" "$tmp/big.dbf"
run '1 GB filter+sort -> dbf' sortfilter "$tmp/big.dbf" "$tmp/sorted.dbf"
rm -f "$tmp/big.dbf" "$tmp/sorted.dbf"
run '1 GB csv -> csv' csv2csv "$tmp/big.csv" "$tmp/out.csv"
rm -f "$tmp/out.csv"
run '1 MB lines csv -> ansi' csv2ansi "$tmp/long.csv" "$tmp/out.csv"
exit "$over"
