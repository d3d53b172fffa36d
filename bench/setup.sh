#!/usr/bin/env bash
# Installs the Debian packages the benchmarks need on top of the project's own: the reference
# tools and the loopback peers they are measured against. Safe to run again. The peers are run
# by the benchmark itself on loopback, so the packages' system services are kept from starting.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh

packages=(
  vsftpd nginx-light aria2 curl openssl perl
  linux-perf valgrind time xvfb libx11-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "bench setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  # Without a policy that forbids it, the packages would start their system-wide servers on
  # every address; the benchmark wants its own on loopback only.
  policy=/usr/sbin/policy-rc.d
  made_policy=
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
    made_policy=1
  fi
  trap 'if [ -n "$made_policy" ]; then $SUDO rm -f "$policy"; fi' EXIT
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
