#!/usr/bin/env bash
# Builds the Debian package of the client with CPack and checks it with lintian, which must
# report no error: build-package/corvale_<version>_<arch>.deb. The version is the project's
# (project() in CMakeLists.txt); the dependencies are computed from the programs and the
# web-page library by dpkg-shlibdeps (cmake/debian_package.cmake names the few they load by
# other ways). Install it with `sudo apt-get install ./build-package/corvale_*.deb`.
#
# Environment: CORVALE_PACKAGE_BUILD_DIR (default build-package) is its build folder, and the
# service addresses can be set as for any build (e.g. -DCORVALE_SERVICE_URL=... in
# CORVALE_PACKAGE_CMAKE_ARGS).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh dpkg-dev file lintian

build=${CORVALE_PACKAGE_BUILD_DIR:-build-package}
# Debian's hardening flags (stack protector, fortified functions, read-only relocations bound
# at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
link_flags=$(dpkg-buildflags --get LDFLAGS)
# shellcheck disable=SC2086  # the extra arguments are words on purpose
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCORVALE_BUILD_TESTS=OFF -DCORVALE_BUILD_QT=ON -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$link_flags" -DCMAKE_SHARED_LINKER_FLAGS="$link_flags" \
  ${CORVALE_PACKAGE_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"${CORVALE_PACKAGE_JOBS:-2}"
rm -f "$build"/corvale_*.deb
(cd "$build" && cpack -G DEB)

deb=$(ls "$build"/corvale_*.deb)
echo "== lintian $deb"
lintian --fail-on error "$deb"
echo "package: $deb"
