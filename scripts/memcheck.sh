#!/usr/bin/env bash
# The picture readers under valgrind's memcheck, which sees what the sanitizers cannot: a pixel
# made of memory that nothing wrote (a cut file's missing rows). The normal build makes the
# BMP, picture-chain and metafile fuzz targets as plain programs (fuzz/replay_main.cpp); each
# runs its seed corpus once, showing every pixel it loads to the kernel, and any memcheck
# error fails the step. Then menus released by the methods of their own items, and the tab and
# split windows ended from their hooks, on an X display (the toolkit's popup, bar, shortcut, button,
# press, drag and repaint handlers, which the sanitizers do not see into, must touch no freed
# memory), and a batch whose X display ends mid-run (scripts/display_loss.sh), each on an X server
# of its own. About two minutes on two cores.
#
#   scripts/memcheck.sh      (after scripts/build.sh or scripts/test.sh)
#
# MIRVANO_BUILD_DIR (default build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIRVANO_BUILD_DIR:-$root/build}
if ! command -v valgrind >/dev/null; then
  echo "memcheck: valgrind is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen
start=$SECONDS
for target in bmp pictures emf; do
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --track-origins=yes --quiet \
    "$build/fuzz/replay_$target" "$root/fuzz/corpus/$target"
done
echo "memcheck: the picture readers' corpora ran clean in $((SECONDS - start)) s"
start=$SECONDS
bash "$root/tests/widgets/on_x_display.sh" valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --quiet \
  --suppressions="$root/scripts/x11.supp" "$build/tests/widgets/tests_widgets" --gtest_filter='MenuReleasedByItsItem.*'
echo "memcheck: menus released by their own items ran clean in $((SECONDS - start)) s"
# The tab and split windows ended from their hooks while the toolkit is still inside a press,
# a drag or a repaint of theirs, on an X server of their own where the tabs are pressed through
# the X server: memory the toolkit reads after it was freed shows here, not to the sanitizers.
start=$SECONDS
bash "$root/tests/widgets/on_x_display.sh" valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --quiet \
  --suppressions="$root/scripts/x11.supp" "$build/tests/graphics/windows/tests_graphics_windows" \
  --gtest_filter='TabWindowEnds.*:SplitWindowEnds.*' --gtest_brief=1
echo "memcheck: tab and split windows ended from their hooks ran clean in $((SECONDS - start)) s"
bash "$root/scripts/display_loss.sh" memcheck
