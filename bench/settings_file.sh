#!/usr/bin/env bash
# Peak memory of the `mirvano` batch given a big data file where its settings file belongs, as
# the shell gives one when a wildcard of input names is typed without quotes
# (`mirvano in/*.csv out.csv job.mcf` with three inputs makes the third input the settings
# file): a CSV file of BENCH_SETTINGS_MB megabytes (default 170) as argument 3. The file is
# refused from its size before a byte of it is read; target: a peak under 150 MB, the same for
# a file of any size. For contrast, a settings file of a few megabytes (a filter of about 4 MB)
# still loads and its batch converts. Not a timed test: the times are for orientation only;
# the status is non-zero where a run passed 150 MB or the few-megabyte settings file did not
# load. MIRVANO_BUILD_DIR chooses the build directory (default build/); the script builds
# `mirvano` there when it is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRVANO_BUILD_DIR:-$root/build}
megabytes=${BENCH_SETTINGS_MB:-170}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mirvano="$build/app/mirvano"
if [ ! -x "$mirvano" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target mirvano -j "${MIRVANO_JOBS:-4}" >/dev/null
fi
source "$root/bench/batch_settings.sh"

printf 'ID,NAME,CITY,AMOUNT\n1,Anna,Rome,12.50\n2,Bert,Oslo,7.25\n' >"$tmp/in.csv"
# The data file in the settings file's place.
{ yes '1234567,"Name of a person",City of the person,12345.67' || true; } | head -c "$((megabytes * 1000000))" >"$tmp/data.csv"
# A settings file of about 4 MB: a filter with a long text in it.
{
  printf '[Config]\r\nProgIdent=mirvano\r\nLanguage=english\r\nFileHandling=overwrite\r\n'
  printf "$csvIn$csvOut"
  printf 'RecordFilterUse=yes\r\nRecordFilterPhrase=NAME = "Anna" .or. NAME = "'
  head -c 4000000 /dev/zero | tr '\0' 'x'
  printf '"\r\n'
} >"$tmp/long.mcf"

over=0
# Runs the batch under /usr/bin/time; prints the line of one run and leaves its status in `status`.
run() {  # <label> <settings file> <limit in kB>
  status=0
  /usr/bin/time -f '%e %M' -o "$tmp/time" "$mirvano" "$tmp/in.csv" "$tmp/out.csv" "$2" >/dev/null 2>"$tmp/err" || status=$?
  local t m
  read -r t m < <(tail -n 1 "$tmp/time")  # after a line on a failed status
  printf '%-34s %6d MB settings file  %6.2f s  %7d kB peak  status %d  %s\n' "$1" "$(( $(stat -c %s "$2") / 1000000 ))" \
    "$t" "$m" "$status" "$( ((m < $3)) && echo "under $(($3 / 1024)) MB" || echo "OVER $(($3 / 1024)) MB")"
  ((m < $3)) || over=1
}
run 'data file as the settings file' "$tmp/data.csv" 153600
grep -q '^error: ' "$tmp/err" || { echo 'the data file was not refused:' >&2; cat "$tmp/err" >&2; over=1; }
run 'settings file with a 4 MB filter' "$tmp/long.mcf" 1048576
if ((status != 0)) || [ "$(tail -n +2 "$tmp/out.csv" | wc -l)" != 1 ]; then
  echo 'the settings file of a few megabytes did not load and convert:' >&2
  cat "$tmp/err" >&2
  over=1
fi
exit "$over"
