#!/usr/bin/env bash
# The SDF analysis at OLDREV against the one in this tree, file by file: builds bench/sdf_probe
# here and at OLDREV (in a throwaway worktree, the probe's source copied in), writes the round
# trip test's and the report test's corpora (every file generated, each with its table) on their
# default seeds and four others each, runs both probes over every file and prints each file read
# differently, then per seed, writer and width mode: read right, refused, read wrong with success
# told (bench/sdf_differential.py).
#
#   bench/sdf_differential.sh [OLDREV]      (default d70dd62)
#
# SDF_DIFF_ROUNDTRIP_SEEDS and SDF_DIFF_REPORTS_SEEDS replace the seeds; SDF_DIFF_OUT keeps the
# corpora, the probes' outputs and the build logs in that folder (default: a temporary one,
# removed at the end); MIRVANO_BUILD_DIR chooses this tree's build directory (default build/);
# SDF_DIFF_OLD_PROBE names a probe already built at OLDREV, used instead of building one.
# SDF_DIFF_OUTSIDE_SEEDS adds reports that real outside programs wrote (C printf, Python, pandas,
# R, Miller, column, sqlite3, Perl, GnuCOBOL, gfortran, awk: bench/sdf_outside_writers.py says
# what to install), as a folder reports-outside-SEED for each seed given, SDF_DIFF_OUTSIDE_COUNT
# reports a writer (default 300); unset, the corpus is as before. A writer whose program is
# missing is skipped, with a line saying so.
# A step that fails (the throwaway worktree, either build, a corpus) stops the run with the end
# of its log on standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
oldrev=${1:-d70dd62}
build=${MIRVANO_BUILD_DIR:-$root/build}
jobs=${MIRVANO_JOBS:-3}
roundtrip_seeds=${SDF_DIFF_ROUNDTRIP_SEEDS:-"20261213 1001 1002 1003 1004"}
reports_seeds=${SDF_DIFF_REPORTS_SEEDS:-"20261212 2001 2002 2003 2004"}
if [ -n "${SDF_DIFF_OUT:-}" ]; then
    out=$SDF_DIFF_OUT
    rm -rf "$out/corpus"
    mkdir -p "$out"
else
    out=$(mktemp -d)
fi
# beside this tree, so that the compiler cache finds what a build of the same sources left
old=$(mktemp -d "$(dirname "$root")/.sdf-differential.XXXXXX")/old
cleanup() {
    rm -rf "$(dirname "$old")"
    git -C "$root" worktree prune >/dev/null 2>&1 || true
    if [ -z "${SDF_DIFF_OUT:-}" ]; then rm -rf "$out"; fi
}
trap cleanup EXIT

# Runs a step with its output in LOG; where it fails, says which and shows the log's end (ninja
# writes a compiler's errors on standard output, so neither stream may be thrown away).
step() {
    local what=$1 log=$2
    shift 2
    if ! "$@" >>"$log" 2>&1; then
        echo "sdf_differential: $what failed; the end of $log:" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
}

: >"$out/build-new.log"
: >"$out/build-old.log"
echo "building the probe and the tests here" >&2
step "configuring this tree" "$out/build-new.log" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
step "building the probe and the tests here" "$out/build-new.log" \
    cmake --build "$build" --target sdf_probe tests_engine -j "$jobs"

if [ -n "${SDF_DIFF_OLD_PROBE:-}" ]; then
    old_probe=$SDF_DIFF_OLD_PROBE
    echo "using the probe $old_probe for $oldrev" >&2
else
    echo "building the probe at $oldrev" >&2
    step "making the worktree at $oldrev" "$out/build-old.log" git -C "$root" worktree add --detach "$old" "$oldrev"
    cp "$root/bench/sdf_probe.cpp" "$old/bench/sdf_probe.cpp"
    if ! grep -q 'sdf_probe' "$old/bench/CMakeLists.txt"; then
        printf '\nadd_executable(sdf_probe %s/sdf_probe.cpp)\ntarget_include_directories(sdf_probe PRIVATE ${PROJECT_SOURCE_DIR})\ntarget_link_libraries(sdf_probe PRIVATE mirvano_engine)\n' \
            '${CMAKE_CURRENT_SOURCE_DIR}' >>"$old/bench/CMakeLists.txt"
    fi
    step "configuring the tree at $oldrev" "$out/build-old.log" \
        cmake -S "$old" -B "$old/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    step "building the probe at $oldrev" "$out/build-old.log" cmake --build "$old/build" --target sdf_probe -j "$jobs"
    old_probe=$old/build/bench/sdf_probe
fi

echo "writing the corpora" >&2
corpus=$out/corpus
tests=$build/tests/engine/tests_engine
for seed in $roundtrip_seeds; do
    MIRVANO_SDF_CORPUS=$corpus/x MIRVANO_SDF_ROUNDTRIP_SEED=$seed QT_QPA_PLATFORM=offscreen \
        "$tests" --gtest_filter='SdfRoundTrip.EveryWritten*' >"$out/roundtrip-$seed.log" 2>&1 || true
    mv "$corpus/x/roundtrip" "$corpus/roundtrip-$seed"
done
for seed in $reports_seeds; do
    MIRVANO_SDF_CORPUS=$corpus/x MIRVANO_SDF_REPORTS_SEED=$seed QT_QPA_PLATFORM=offscreen \
        "$tests" --gtest_filter='SdfReports.*' >"$out/reports-$seed.log" 2>&1 || true
    mv "$corpus/x/reports" "$corpus/reports-$seed"
done
rmdir "$corpus/x" 2>/dev/null || true
for seed in ${SDF_DIFF_OUTSIDE_SEEDS:-}; do
    step "writing the outside writers' reports on seed $seed" "$out/outside-$seed.log" \
        python3 "$root/bench/sdf_outside_writers.py" "$corpus" "$seed" "${SDF_DIFF_OUTSIDE_COUNT:-300}"
    grep 'skipping' "$out/outside-$seed.log" >&2 || true
done

echo "probing" >&2
list=$out/list.txt
python3 - "$corpus" >"$list" <<'PY'
import json, os, sys
root = sys.argv[1]
for folder in sorted(os.listdir(root)):
    base = os.path.join(root, folder)
    for name in sorted(os.listdir(base)):
        if name.endswith(".json"):
            side = json.load(open(os.path.join(base, name), encoding="utf-8"))
            ext = ".txt" if folder.startswith("reports") else ".sdf"
            print(side["charset"], side["blank"], os.path.join(base, name[:-5] + ext))
PY
"$old_probe" --list "$list" >"$out/old.out"
"$build/bench/sdf_probe" --list "$list" >"$out/new.out"
python3 "$root/bench/sdf_differential.py" "$corpus" "$out/old.out" "$out/new.out"
