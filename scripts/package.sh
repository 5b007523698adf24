#!/usr/bin/env bash
# Builds Kestrelmark's Debian package: a Release build in build-release/ with Debian's own
# compiler flags (hardening included), then `cpack -G DEB`, then lintian over the package. It
# prints the package's path; install it with `sudo apt install ./build-release/package/kestrelmark_*.deb`.
# Installs what it needs first through scripts/setup.sh (only what is missing).
# Environment: PACKAGE_BUILD_DIR (default build-release), CMAKE_ARGS (more cmake options).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PACKAGE_BUILD_DIR:-$root/build-release}
# dpkg-buildflags first; scripts/setup.sh installs the rest.
# shellcheck source=lib/packages.sh
source "$root/scripts/lib/packages.sh"
install_packages package dpkg-dev lintian

# Debian's flags, as its own packages are built with (dpkg-buildflags): CMake takes CXXFLAGS
# and LDFLAGS from the environment when it first configures a build folder, and no CPPFLAGS,
# so those join CXXFLAGS. A folder configured with other flags is configured afresh.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
CXXFLAGS=$flags
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
if [ -f "$build/CMakeCache.txt" ] && ! grep -qxF "CMAKE_CXX_FLAGS:STRING=$flags" "$build/CMakeCache.txt"; then
  rm -f "$build/CMakeCache.txt"
fi

BUILD_DIR=$build BUILD_TYPE=Release CMAKE_ARGS="-DKESTRELMARK_TESTS=OFF -DKESTRELMARK_BENCH=OFF ${CMAKE_ARGS:-}" \
  "$root/scripts/setup.sh"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build/package" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/package/kestrelmark_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package: cpack made no $deb" >&2; exit 1; }
# docs/release.md tells what lintian says of the package and why; an error fails the build.
lintian --fail-on error "$deb" 2>/dev/null
echo "package: $deb"
