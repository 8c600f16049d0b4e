#!/usr/bin/env bash
# Input analysis against `wc -l`: generates a CSV file of 1,000,000 lines and 10 columns
# (about 100 MB) in a temporary directory, builds the benchmark, analyses the file and counts
# its lines, and prints both times and their ratio (target: at most 5). With BENCH_FORMAT=sdf it
# does the same with a report of eight centred columns written as SDF with a header line (about
# 55 MB at the default of 450,000 lines) and prints the analysis' peak memory as well. With
# BENCH_FORMAT=sdfwide it writes a report of 1,100 right-aligned columns (numbers and words, one
# blank apart, as pandas' to_string(index=False) sets them; 1,000 lines by default) twice: once
# as it is and once with one bad last line, whose value runs into the next column so that the
# header reading refuses the file, and prints the time of the refusal, that of the reading and
# their ratio (target: at most 5). With BENCH_FORMAT=sdfpandas it writes a product list as pandas'
# to_string(index=False) sets it (a running id that widens, 100,000 lines by default) with line 50
# bad, a product name running over the id column before it (BENCH_BAD_LINE moves it), and the same file
# without that line, and prints the time of the refusal, that of the reading, their ratio
# (target: at most 5), the line the refusal names (expected: the bad one) and each one's peak
# memory.
# MIRVANO_BUILD_DIR chooses the build directory (default build/); BENCH_LINES the line count;
# BENCH_DIR a folder that keeps the files written.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRVANO_BUILD_DIR:-$root/build}
format=${BENCH_FORMAT:-csv}
case "$format" in
sdf) lines=${BENCH_LINES:-450000} ;;
sdfpandas) lines=${BENCH_LINES:-100000} ;;
sdfwide) lines=${BENCH_LINES:-1000} ;;
*) lines=${BENCH_LINES:-1000000} ;;
esac
if [ -n "${BENCH_DIR:-}" ]; then
    # the files written are kept there, to time them again (with farm-bench, /usr/bin/time -v)
    mkdir -p "$BENCH_DIR"
    tmp=$BENCH_DIR
else
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target analysis_bench -j "${MIRVANO_JOBS:-4}" >/dev/null
bench="$build/bench/analysis_bench"

if [ "$format" = sdfwide ]; then
good="$tmp/wide.sdf"
bad="$tmp/wide-bad.sdf"
/usr/bin/python3 "$root/bench/wide_report.py" "$good" "$bad" "$lines"
cat "$good" "$bad" >/dev/null
now() { date +%s.%N; }
t0=$(now); good_out=$("$bench" "$good" || true); t1=$(now); bad_out=$("$bench" "$bad" 2>&1 || true); t2=$(now)
read_time=$(awk "BEGIN { print $t1 - $t0 }")
refusal_time=$(awk "BEGIN { print $t2 - $t1 }")
printf 'file        %s bytes, %s lines, 1,100 columns\n' "$(stat -c %s "$good")" "$(wc -l <"$good")"
printf 'reading     %.3f s  (%s)\n' "$read_time" "$(printf '%s' "$good_out" | cut -c1-60)"
printf 'refusal     %.3f s  (%s)\n' "$refusal_time" "$bad_out"
printf 'ratio       %.2f\n' "$(awk "BEGIN { print $refusal_time / $read_time }")"
exit 0
fi

if [ "$format" = sdfpandas ]; then
good="$tmp/pandas.sdf"
bad="$tmp/pandas-bad.sdf"
bad_at=${BENCH_BAD_LINE:-50}
/usr/bin/python3 "$root/bench/pandas_report.py" "$good" "$bad" "$lines" "$bad_at"
cat "$good" "$bad" >/dev/null
now() { date +%s.%N; }
t0=$(now); good_out=$(/usr/bin/time -f '%M' -o "$tmp/good-peak" "$bench" "$good" || true); t1=$(now)
bad_out=$(/usr/bin/time -f '%M' -o "$tmp/bad-peak" "$bench" "$bad" 2>&1 || true); t2=$(now)
read_time=$(awk "BEGIN { print $t1 - $t0 }")
refusal_time=$(awk "BEGIN { print $t2 - $t1 }")
printf 'file        %s bytes, %s lines, line %s bad\n' "$(stat -c %s "$bad")" "$(wc -l <"$bad")" "$bad_at"
printf 'reading     %.3f s, peak %s kB  (%s)\n' "$read_time" "$(cat "$tmp/good-peak")" "$(printf '%s' "$good_out" | cut -c1-60)"
printf 'refusal     %.3f s, peak %s kB  (%s)\n' "$refusal_time" "$(tail -1 "$tmp/bad-peak")" "$(printf '%s' "$bad_out" | head -1)"
printf 'line named  %s (expected %s)\n' \
    "$(printf '%s' "$bad_out" | sed -n 's/.*record \([0-9]*\), record2 \([0-9]*\).*/\1 (with line \2)/p' | sed 's/ (with line 0)//' | head -1)" "$bad_at"
printf 'ratio       %.2f\n' "$(awk "BEGIN { print $refusal_time / $read_time }")"
exit 0
fi

if [ "$format" = sdf ]; then
# Eight columns, each value and header word centred in its column's width as Python's
# str.center centres them, two blanks apart: numbers, dates, words and names of several words.
file="$tmp/data.sdf"
/usr/bin/python3 - "$file" "$lines" <<'PY'
import sys, random
path, count = sys.argv[1], int(sys.argv[2])
random.seed(11)
words = ["Anna", "Bert", "Los", "Angeles", "Rom", "Bonn", "New", "York", "am", "Main", "Bad", "Ems", "Oberammergau"]
heads = ["ID", "AMOUNT", "NAME", "CITY", "BORN", "QTY", "PRICE", "NOTE"]
widths = [9, 12, 20, 24, 10, 6, 10, 24]
def cell(c, i):
    if c == 0: return str(i)
    if c == 1: return "%d.%02d" % (random.randint(0, 9999999), random.randint(0, 99))
    if c == 4: return "%02d.%02d.%04d" % (1 + i % 28, 1 + i % 12, 1950 + i % 70)
    if c == 5: return str(random.randint(0, 5000))
    if c == 6: return "%d.%d" % (random.randint(0, 999), random.randint(0, 9))
    n = 1 + random.randint(0, 2)
    v = " ".join(random.choice(words) for _ in range(n))
    return v[:widths[c]].strip()
with open(path, "w", newline="") as f:
    f.write("  ".join(h.center(w) for h, w in zip(heads, widths)).rstrip() + "\r\n")
    for i in range(count):
        f.write("  ".join(cell(c, i).center(w) for c, w in enumerate(widths)).rstrip() + "\r\n")
PY
else
# Ten columns: numbers with and without decimals, quoted texts, dates, logicals.
file="$tmp/data.csv"
/usr/bin/python3 - "$file" "$lines" <<'PY'
import sys, random
path, count = sys.argv[1], int(sys.argv[2])
random.seed(11)
with open(path, "w", newline="") as f:
    f.write("ID;AMOUNT;NAME;CITY;BORN;ACTIVE;QTY;PRICE;CODE;NOTE\r\n")
    for i in range(count):
        f.write('%d;%d.%02d;"Name %d";"City %s";%02d.%02d.%04d;%s;%d;%d.%d;C%05d;"note %s"\r\n' % (
            i, random.randint(0, 99999), i % 100, random.randint(0, 10**6), random.choice("ABCDEFGH") * random.randint(1, 12),
            1 + i % 28, 1 + i % 12, 1950 + i % 70, ".T." if i % 3 else ".F.", random.randint(0, 5000),
            random.randint(0, 999), random.randint(0, 9), i % 100000, "x" * random.randint(0, 20)))
PY
fi
cat "$file" >/dev/null  # warm the page cache for both

now() { date +%s.%N; }
t0=$(now); wc_lines=$(wc -l <"$file"); t1=$(now)
out=$(/usr/bin/time -f '%M' -o "$tmp/peak" "$bench" "$file"); t2=$(now)
wc_time=$(awk "BEGIN { print $t1 - $t0 }")
analysis_time=$(awk "BEGIN { print $t2 - $t1 }")
printf 'file        %s bytes, %s lines\n' "$(stat -c %s "$file")" "$wc_lines"
printf 'wc -l       %.3f s\n' "$wc_time"
printf 'analysis    %.3f s  (%s)\n' "$analysis_time" "$out"
printf 'peak memory %s kB\n' "$(cat "$tmp/peak")"
printf 'ratio       %.2f\n' "$(awk "BEGIN { print $analysis_time / $wc_time }")"
