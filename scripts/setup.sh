#!/usr/bin/env bash
# Brings a fresh Debian 12 machine to a built tree: installs the Debian packages the build,
# the tests and the app need (only those missing), configures and builds.
# Environment: BUILD_DIR (default build), BUILD_TYPE (default RelWithDebInfo), CMAKE_ARGS,
# BUILD_TARGET (default all: the app, the tests and the benchmarks).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev
  libsqlite3-dev nlohmann-json3-dev fontconfig fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils dbus
  libmosquitto-dev mosquitto mosquitto-clients
  flite1-dev
  clang-14 libclang-rt-14-dev
  zlib1g-dev clang-format shellcheck
  python3 dpkg-dev lintian desktop-file-utils appstream
)
# shellcheck source=lib/packages.sh
source "$root/scripts/lib/packages.sh"
# shellcheck source=lib/quiet.sh
source "$root/scripts/lib/quiet.sh"
install_packages setup "${packages[@]}"

build=${BUILD_DIR:-$root/build}
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-} >/dev/null
# A build that goes well says nothing; warnings and errors show whole.
cmake --build "$build" -j "$(nproc)" --target "${BUILD_TARGET:-all}" 2>&1 | no_progress
