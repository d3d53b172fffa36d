#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test through CTest:
#   1. the normal build (with the Qt front end): every test;
#   2. an AddressSanitizer + UndefinedBehaviorSanitizer build: every test again (without the Qt
#      front end, whose system libraries are not built with sanitizers);
#   3. a ThreadSanitizer build: the threaded tests (window model, request thread, transfers,
#      and the end-to-end tests that run loaders and workers).
# CORVALE_TEST_STAGES picks stages (default "normal asan tsan"), e.g. CORVALE_TEST_STAGES=normal.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh

stages=${CORVALE_TEST_STAGES:-normal asan tsan}
jobs=${CORVALE_TEST_JOBS:-2}

build_and_test() {
    local dir=$1 filter=$2
    shift 2
    echo "== $dir: configure and build"
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    echo "== $dir: tests"
    if [ -n "$filter" ]; then
        ctest --test-dir "$dir" --output-on-failure -j"$jobs" -R "$filter"
    else
        ctest --test-dir "$dir" --output-on-failure -j"$jobs"
    fi
}

for stage in $stages; do
    case $stage in
    normal)
        build_and_test build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
        ;;
    asan)
        # Leaks are reported by the unit tests; the end-to-end tests end the client with
        # exit codes on purpose, which skips the leak check there.
        ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            build_and_test build-asan "" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCORVALE_SANITIZE=address,undefined -DCORVALE_BUILD_QT=OFF
        ;;
    tsan)
        TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
            build_and_test build-tsan "Window|Frontend|Headless|platform|RequestEngine|Cookie|Ftp|Download|[Hh]ostile|e2e" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALE_SANITIZE=thread -DCORVALE_BUILD_QT=OFF
        ;;
    *)
        echo "unknown stage: $stage" >&2
        exit 2
        ;;
    esac
done
