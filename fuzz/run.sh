#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time over its seed corpus.
#   fuzz/run.sh [seconds-per-target] [target...]
# Default: 60 seconds for every target. New inputs the fuzzer finds go to a scratch corpus in
# the build folder (build-fuzz/corpus/<target>), never into the seeds kept in the repository; a
# crash, a broken promise or a time-out leaves its input as build-fuzz/artifacts/<target>/...
# and makes the script exit with 1 after the other targets have run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
build=${CORVALE_FUZZ_BUILD:-build-fuzz}

CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for seeds in fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi

failed=()
for target in "${targets[@]}"; do
    scratch="$build/corpus/$target"
    artifacts="$build/artifacts/$target/"
    mkdir -p "$scratch" "$artifacts"
    echo "== $target: ${seconds}s"
    # -timeout: one input may take at most 10 s (a hang); -rss_limit_mb: memory stays bounded.
    if ! "$build/fuzz_$target" "$scratch" "fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$artifacts" 2>"$build/$target.log"; then
        failed+=("$target")
        tail -n 40 "$build/$target.log"
    else
        grep -E "stat::number_of_executed_units|stat::new_units_added" "$build/$target.log" || true
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failures in ${failed[*]} (inputs under $build/artifacts/)" >&2
    exit 1
fi
echo "fuzz: no failures"
