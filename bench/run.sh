#!/usr/bin/env bash
# Benchmarks of the client side by side with reference tools, on this machine, against peers
# it starts on loopback (docs/performance.md). Not part of the test command.
#
#   bench/run.sh [--quick] [--rounds N] [--no-doc] [NAME...]
#
# Builds the drivers in Release mode (build-bench/), prepares data under a scratch folder
# (CORVALE_BENCH_SCRATCH, default $TMPDIR/corvale-bench), runs the benchmarks and writes the
# table to docs/performance.md. bench/setup.sh installs the reference tools and peers.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${CORVALE_BENCH_BUILD:-build-bench}
scratch=${CORVALE_BENCH_SCRATCH:-${TMPDIR:-/tmp}/corvale-bench}

missing=()
for tool in /usr/sbin/vsftpd /usr/sbin/nginx aria2c curl openssl perl; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench: missing ${missing[*]}; run bench/setup.sh first" >&2
  exit 2
fi

cmake -S bench -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2

# The stall, start-up and completion-check figures run the client and companion programs.
names=()
for arg in "$@"; do
  case "$arg" in -*|[0-9]*) ;; *) names+=("$arg") ;; esac
done
if [ ${#names[@]} -eq 0 ] || [[ " ${names[*]} " =~ \ (stall|start-up|companion-checks)\  ]]; then
  cmake -S . -B "$build/client" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVALE_BUILD_TESTS=OFF \
    -DCORVALE_BUILD_QT=ON >/dev/null
  cmake --build "$build/client" -j2 --target corvale corvale-companion
fi

exec /usr/bin/python3 bench/bench.py --build "$build" --client "$build/client/app/corvale" \
  --scratch "$scratch" "$@"
