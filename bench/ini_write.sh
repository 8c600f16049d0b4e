#!/usr/bin/env bash
# Peak memory of one key written into an INI file (a settings file or the program INI) of
# 16 MiB, the most a read takes (win::kMaxProfileBytes): files of empty lines (CR LF and LF, the
# most lines a file of that size holds), of `a=` lines, and of lines in code page 1252 (written
# anew in UTF-8, which makes them larger than the limit: the write is refused). Each file
# is just below the limit, so that a key fits, and once more exactly at it, where the key makes
# it too large and the write is refused. Target: a peak of at most 4 times the file's size
# (the old text and the new one, no table of lines), the program's own memory included; the
# status is non-zero where a run passed it, or a write that fits was refused, or one that does
# not was made. Not a timed test: the times are for orientation only.
# MIRVANO_BUILD_DIR chooses the build directory (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRVANO_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target ini_write_bench -j "${MIRVANO_JOBS:-4}" >/dev/null
bench="$build/bench/ini_write_bench"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

limit=$((16 * 1024 * 1024))
# A file of `size` bytes: a [Config] section, then the line given repeated, cut to the size.
make() {  # <file> <size> <line, Python bytes literal>
  python3 -c "import sys; line = $3; size = int(sys.argv[2]); head = b'[Config]\r\n'
text = head + line * ((size - len(head)) // len(line) + 1)
open(sys.argv[1], 'wb').write(text[:size])" "$1" "$2"
}

over=0
run() {  # <label> <file> <expected: written|refused>
  local size status=0 out
  size=$(stat -c %s "$2")
  out=$(/usr/bin/time -f '%e %M' -o "$tmp/time" "$bench" "$2" Config NewKey value) || status=$?
  local t m
  read -r t m < <(tail -n 1 "$tmp/time")
  local bound=$((4 * size / 1024))
  printf '%-36s %9d bytes  %6.2f s  %7d kB peak (bound %d kB)  %s\n' "$1" "$size" "$t" "$m" "$bound" "$out"
  if ((m > bound)); then echo "  OVER 4 times the file's size" >&2; over=1; fi
  case "$out" in "$3"*) ;; *) echo "  expected: $3" >&2; over=1 ;; esac
}
for kind in crlf lf keys; do
  case $kind in
    crlf) line="b'\\r\\n'"; label='empty lines (CR LF)' ;;
    lf) line="b'\\n'"; label='empty lines (LF)' ;;
    keys) line="b'a=\\r\\n'"; label='a= lines' ;;
  esac
  make "$tmp/f" $((limit - 64)) "$line"
  run "$label, just below 16 MiB" "$tmp/f" written
  make "$tmp/f" "$limit" "$line"
  run "$label, at 16 MiB" "$tmp/f" refused
done
# 9 MiB of 1252 letters, which UTF-8 makes two bytes each: past the limit, refused.
make "$tmp/f" $((9 * 1024 * 1024)) "b'\\xe9' * 78 + b'\\r\\n'"
run '1252 lines, 9 MiB' "$tmp/f" refused
exit "$over"
