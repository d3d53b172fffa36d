#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, and those named as
# arguments (scripts/package.sh adds its packaging tools). Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libboost-regex-dev libcurl4-openssl-dev libssl-dev libpsl-dev libxml2-dev
  libgtest-dev libgmock-dev googletest nlohmann-json3-dev
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libgl-dev
  python3 python3-pyftpdlib
  xvfb xauth fonts-noto-cjk openbox xdotool x11-utils qt6-translations-l10n
  clang libclang-rt-14-dev
  librsvg2-bin desktop-file-utils appstream groff-base
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
