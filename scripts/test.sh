#!/usr/bin/env bash
# Sets up and builds (warnings as errors), then runs the whole test suite.
# Environment: BUILD_DIR, BUILD_TYPE, CMAKE_ARGS as for setup.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CMAKE_ARGS="-DKESTRELMARK_WERROR=ON ${CMAKE_ARGS:-}"
BUILD_TARGET=all "$root/scripts/setup.sh"
build=${BUILD_DIR:-$root/build}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
