#!/usr/bin/env bash
# Runs a test executable on an X server of its own (Xvfb, 1280x1024 at 96 dpi, as the
# offscreen screen is), so that dialogs are shown, exposed and clicked as on a desktop:
# there the window system places and sizes a window after show() returns, which the
# offscreen screen does at once. Exits 77 (skipped) only when Xvfb is not installed
# (scripts/setup.sh installs it).
#
#   on_x_display.sh <test executable> [its arguments]
set -euo pipefail
exe=$1
shift
if ! command -v Xvfb >/dev/null; then
  echo "on_x_display: Xvfb is not installed; skipped" >&2
  exit 77
fi
runtime=$(mktemp -d)
fifo=$runtime/display
mkfifo "$fifo"
# Xvfb picks a free display number itself and writes it to the descriptor it is given.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT
display=
read -r -t 30 display <"$fifo" || true
if [[ -z $display ]]; then
  echo "on_x_display: Xvfb did not start" >&2
  exit 1
fi
chmod 700 "$runtime"
# Under AddressSanitizer (scripts/sanitize.sh): libxkbcommon-x11 copies the key names out of
# the X server's reply with strndup, names that end where the reply ends and not with a NUL;
# that is sound, but strict_string_checks reports it as an overflow.
if [[ -n ${ASAN_OPTIONS:-} ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
status=0
DISPLAY=:$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime "$exe" "$@" || status=$?
exit "$status"
