#!/usr/bin/env bash
# Starts the program on a virtual X server (Xvfb) and saves what a user sees there: the shell
# with its title page and the settings form, once in German and once in English. Then runs
# the tests that show the notice boxes, the form and the shell on that X server too.
#
#   scripts/screenshots.sh [--readme] [output directory]      (default: build/screenshots)
#
# --readme also keeps the English form, cut to the program's window and its colours reduced,
# as docs/form-english.png: the picture README.md shows, small enough to live in the
# repository. MIRVANO_DISPLAY picks the X display (default :15); the program is
# build/app/mirvano. Needs Xvfb, ImageMagick and the X utilities
# (MIRVANO_SETUP_GUI=1 bash scripts/setup.sh).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
display=${MIRVANO_DISPLAY:-:15}
readme=0
if [ "${1:-}" = --readme ]; then
    readme=1
    shift
fi
out=${1:-$root/build/screenshots}
program=$root/build/app/mirvano
mkdir -p "$out"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
for _ in $(seq 50); do
    xdpyinfo -display "$display" >/dev/null 2>&1 && break
    sleep 0.1
done

for language in deutsch english; do
    case $language in
        deutsch) locale=de_DE.UTF-8 ;;
        *) locale=en_US.UTF-8 ;;
    esac
    # A data directory of its own, whose program INI chooses the language.
    data=$(mktemp -d)
    mkdir -p "$data/mirvano"
    printf '[Config]\r\nLanguage=%s\r\n' "$language" >"$data/mirvano/MIRVANO.INI"
    APPDATA=$data XDG_RUNTIME_DIR=$data LANG=$locale LANGUAGE= LC_ALL=$locale DISPLAY=$display QT_QPA_PLATFORM=xcb "$program" &
    pid=$!
    # The title page stands for a second before the form covers it.
    sleep 0.7
    import -display "$display" -window root "$out/shell-$language.png"
    sleep 2.5
    import -display "$display" -window root "$out/form-$language.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$data"
done

if [ "$readme" = 1 ]; then
    # The root window around the program is one colour: trimming it leaves the window. A
    # palette of 64 colours keeps the text legible and the file a few tens of kilobytes.
    mkdir -p "$root/docs"
    convert "$out/form-english.png" -trim +repage -strip -dither None -colors 64 \
        -define png:compression-level=9 "PNG8:$root/docs/form-english.png"
    echo "README picture: $root/docs/form-english.png ($(stat -c %s "$root/docs/form-english.png") bytes)"
fi

# The boxes, the form and the shell's size limits measured, grabbed and clicked on a real
# X server too.
runtime=$(mktemp -d)
run_on_x() {
    if [ -x "$1" ]; then
        DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime "$1" --gtest_filter="$2"
    fi
}
run_on_x "$root/build/tests/widgets/tests_widgets" 'NoticeBoxOnScreen.*'
run_on_x "$root/build/tests/mainwindow/tests_mainwindow" 'FormTest.OnScreen*'
run_on_x "$root/build/tests/app/tests_app" 'Shell.Resized*'
rm -rf "$runtime"
echo "screenshots in $out"
