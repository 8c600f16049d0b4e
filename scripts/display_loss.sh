#!/usr/bin/env bash
# The X server ends while a batch appends to a dBase table on it, with the batch under
# valgrind's memcheck and, where the sanitizer build made the program, under
# AddressSanitizer: the program must end with a non-zero status and an error line naming the
# display, leave the table as it was, and neither read nor write memory that is not its own
# (freed blocks included) on the way out. Leaks are allowed: the process ends at once.
# scripts/x11.supp silences what the X libraries do with a connection that broke. About half
# a minute.
#
#   scripts/display_loss.sh [memcheck] [asan]     (default: both; asan only where built)
#
# MIRVANO_BUILD_DIR (default build), MIRVANO_SANITIZE_BUILD_DIR (default build-sanitize).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRVANO_BUILD_DIR:-$root/build}
sanitize=${MIRVANO_SANITIZE_BUILD_DIR:-$root/build-sanitize}
modes=("$@")
((${#modes[@]})) || modes=(memcheck asan)
for tool in Xvfb valgrind; do
  if ! command -v "$tool" >/dev/null; then
    echo "display_loss: $tool is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill -9 "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

settings() {  # $1: overwrite or append
  printf '[Config]\r\nProgIdent=mirvano\r\nLanguage=english\r\nFileHandling=%s\r\nFileFormatIn=csv\r\n' "$1"
  printf 'CharacterSetIn=ansi\r\nDecimalSeparatorIn=dot\r\nCsvSeparatorIn=semi\r\nCsvFieldFrameIn=string\r\n'
  printf 'HeaderLineIn=yes\r\nFileFormatOut=dbf\r\nCharacterSetOut=ansi\r\n'
}
settings overwrite >"$work/first.mcf"
settings append >"$work/job.mcf"
# An input of $1 records, long enough to be under way when the display goes, and a table
# of its structure (its widest values).
inputs() {
  awk -v rows="$1" 'BEGIN { printf "NAME;CITY;AMOUNT\r\n"; for (i = 0; i < rows; i++) printf "\"Name %d\";\"City %d\";%d.%02d\r\n", i, (i * 7919) % 977, (i * 3) % 100000, i % 100 }' >"$work/big.csv"
  printf 'NAME;CITY;AMOUNT\r\n"Name %d";"City 976";99999.99\r\n' "$(($1 - 1))" >"$work/small.csv"
}
mkdir -m 700 "$work/run" "$work/home"
# Blocks of 64 KiB: the table grows from the first of many, so the run is well under way when
# the display goes (of blocks of the default size the first is written late under valgrind).
environment=(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
  MIRVANO_BLOCK_BYTES=65536)

# Runs the batch under "$@" (a wrapper and the program) on a display of its own and ends the
# display once the table grows; checks what the run left.
run_case() {
  local name=$1
  shift
  rm -f "$work/out.dbf" "$work/log"
  (cd "$work" && "${environment[@]}" QT_QPA_PLATFORM=offscreen "$build/app/mirvano" small.csv out.dbf first.mcf >/dev/null 2>&1)
  cp "$work/out.dbf" "$work/before.dbf"
  local size
  size=$(stat -c %s "$work/out.dbf")
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
  xvfb=$!
  local number
  read -r -t 20 number <&"$fd"
  exec {fd}>&-
  local display=":$number"
  (cd "$work" && exec "${environment[@]}" DISPLAY="$display" "$@" big.csv out.dbf job.mcf >"$work/log" 2>&1) &
  local pid=$!
  local caught=0
  for _ in $(seq 120000); do
    if (($(stat -c %s "$work/out.dbf") > size)); then caught=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  # Held while the server ends, so that the run is still under way when it sees that.
  ((caught)) && kill -STOP "$pid"
  kill -9 "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  xvfb=
  ((caught)) && kill -CONT "$pid"
  local status=0
  wait "$pid" || status=$?
  local failed=0
  if ((!caught)); then echo "display_loss ($name): the run ended before the display could be taken away" >&2; failed=1; fi
  if ((status == 0 || status == 99 || status >= 128)); then echo "display_loss ($name): exit status $status" >&2; failed=1; fi
  if ! grep -q "^error: .*display $display" "$work/log"; then echo "display_loss ($name): no error line names $display" >&2; failed=1; fi
  if grep -qE "Invalid (read|write)|freed|AddressSanitizer|Mismatched free" "$work/log"; then
    echo "display_loss ($name): memory errors" >&2
    failed=1
  fi
  if ! cmp -s "$work/out.dbf" "$work/before.dbf"; then echo "display_loss ($name): the table changed" >&2; failed=1; fi
  local left
  left=$(cd "$work" && ls | grep -vxE 'big.csv|small.csv|first.mcf|job.mcf|out.dbf|before.dbf|log|run|home' || true)
  if [[ -n $left ]]; then echo "display_loss ($name): files of the run left: $left" >&2; failed=1; fi
  if ((failed)); then
    cat "$work/log" >&2
    exit 1
  fi
  echo "display_loss ($name): the run ended with status $status, the display named, the table as it was"
}

start=$SECONDS
for mode in "${modes[@]}"; do
  case $mode in
    memcheck)
      inputs 150000
      run_case memcheck valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --quiet \
        --suppressions="$root/scripts/x11.supp" "$build/app/mirvano"
      ;;
    asan)
      if [[ ! -x $sanitize/app/mirvano ]]; then
        echo "display_loss (asan): $sanitize/app/mirvano is not built (scripts/sanitize.sh builds it)"
        continue
      fi
      inputs 1200000
      ASAN_OPTIONS=detect_leaks=0:exitcode=99:abort_on_error=0 UBSAN_OPTIONS=halt_on_error=1:exitcode=99 \
        run_case asan env ASAN_OPTIONS=detect_leaks=0:exitcode=99 "$sanitize/app/mirvano"
      ;;
  esac
done
echo "display_loss: done in $((SECONDS - start)) s"
