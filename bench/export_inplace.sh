#!/usr/bin/env bash
# Peak memory of an export over a large existing file in a folder that takes no new file, which
# the export writes where the file lies: a file of BENCH_EXPORT_MB megabytes (default 1024) in
# such a folder, replaced by a BMP of 2000 x 1500 (9 MB), of 5000 x 4000 (60 MB, its old bytes
# kept in memory) and of 6000 x 4000 (72 MB, kept in a temporary file), each as a user the folder
# refuses (run as root: the unprivileged user 65534 through setpriv; run as another user: the
# folder is made read-only to him). Only the bytes the picture goes over are kept to be put
# back, in memory up to 64 MiB and beyond that in a file of the temporary folder: target, what
# the export adds to the peak stays below 64 MiB plus the picture's size, whatever the old
# file's size. The status is non-zero where a run passed it or did not write in place. Not a
# timed test: the times are for orientation only. MIRVANO_BUILD_DIR chooses the build directory
# (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRVANO_BUILD_DIR:-$root/build}
megabytes=${BENCH_EXPORT_MB:-1024}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target export_inplace_bench -j "${MIRVANO_JOBS:-4}" >/dev/null
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
folder="$tmp/locked"
mkdir "$folder"
as=()
if [ "$(id -u)" = 0 ]; then
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  "${as[@]}" true || { echo 'the unprivileged user 65534 cannot run programs through setpriv' >&2; exit 2; }
fi
over=0
for size in '2000 1500' '5000 4000' '6000 4000'; do
  # The old file: real blocks, not a hole, so that reading it costs what it would.
  rm -f "$folder/picture.bmp"
  chmod 755 "$folder"
  fallocate -l "${megabytes}M" "$folder/picture.bmp" 2>/dev/null ||
    head -c "$((megabytes * 1048576))" /dev/zero >"$folder/picture.bmp"
  chmod 666 "$folder/picture.bmp"
  [ ${#as[@]} -eq 0 ] && chmod 555 "$folder"
  set -- $size
  picture=$(( ($1 * 3 + 3) / 4 * 4 * $2 + 54 ))
  limit=$(( 64 * 1024 * 1024 + picture ))
  status=0
  line=$("${as[@]}" "$build/bench/export_inplace_bench" "$folder/picture.bmp" "$1" "$2") || status=$?
  echo "$1 x $2: $line"
  added=$(sed -n 's/.*the export added \([0-9]*\) MB.*/\1/p' <<<"$line")
  if ((status != 0)) || [ -z "$added" ] || ((added * 1048576 >= limit)); then
    echo "  OVER the target of $((limit / 1048576)) MB (64 MiB plus the picture), or not written in place" >&2
    over=1
  else
    echo "  under the target of $((limit / 1048576)) MB (64 MiB plus the picture)"
  fi
done
exit "$over"
