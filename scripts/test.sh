#!/usr/bin/env bash
# Sets up and builds (warnings as errors), then runs the whole test suite: the native suite
# (CTest), the browser build's tests and the live scores' tests. A green run prints a line per
# test program or test file and the totals; a failing test prints its whole output, and a
# failing build its errors.
# Environment: BUILD_DIR, BUILD_TYPE, CMAKE_ARGS as for setup.sh; SUITES (default "native web live")
# names the parts to run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=lib/quiet.sh
source "$root/scripts/lib/quiet.sh"
export CMAKE_ARGS="-DKESTRELMARK_WERROR=ON ${CMAKE_ARGS:-}"
suites=" ${SUITES:-native web live} "
BUILD_TARGET=all "$root/scripts/setup.sh"
build=${BUILD_DIR:-$root/build}
if [[ $suites == *" native "* ]]; then
  echo "== the native suite"
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 2>&1 | ctest_summary || {
    status=$?
    echo "(every test's output: $build/Testing/Temporary/LastTest.log)"
    exit "$status"
  }
fi
if [[ $suites == *" web "* ]]; then
  echo "== the browser build"
  quietly "$root/scripts/web.sh" --release
  BUILD_DIR="$build" "$root/tests/web/run.sh"
fi
if [[ $suites == *" live "* ]]; then
  echo "== live scores"
  BUILD_DIR="$build" "$root/tests/live/run.sh"
fi
