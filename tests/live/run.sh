#!/usr/bin/env bash
# The live scores' tests: installs what they need (Debian's mosquitto, mosquitto-clients,
# chromium, openssl, iproute2, qrencode and zbar-tools when missing; the npm packages of spectators/, tests/live/ and
# tools/ from their lockfiles), builds the board and runs the tests with node's test runner. The app's
# tests run the program built in BUILD_DIR (default build), or KESTRELMARK_BINARY.
#
#   tests/live/run.sh                 install, build, run the tests
#   tests/live/run.sh --no-install    build and run only
#   tests/live/run.sh load [OPTION]   install, build, then the load test (not part of the tests;
#                                     see docs/live.md and `tests/live/run.sh load --help`)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
here=$root/tests/live

install=1
mode="test"
if [[ ${1:-} == --no-install ]]; then install=0; shift; fi
if [[ ${1:-} == load ]]; then mode=load; shift; fi

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "live tests: node and npm (Node.js 20 or later) are needed" >&2
  exit 1
fi
# shellcheck source=../../scripts/lib/quiet.sh
source "$root/scripts/lib/quiet.sh"

if ((install)); then
  packages=(mosquitto mosquitto-clients chromium openssl iproute2 qrencode zbar-tools)
  # shellcheck source=../../scripts/lib/packages.sh
  source "$root/scripts/lib/packages.sh"
  # Where systemd runs, the mosquitto package also starts a system broker on 1883; the tests use free ports.
  install_packages "live tests" "${packages[@]}"
  for dir in "$root/spectators" "$here" "$root/tools"; do
    (cd "$dir" && quietly npm ci --no-audit --no-fund --loglevel=error)
  done
fi

(cd "$root/spectators" && quietly npm run --silent build)

if [[ $mode == load ]]; then
  # Thousands of connections: one descriptor each in the load process and in the broker.
  ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
  exec node "$here/load.mjs" "$@"
fi
export KESTRELMARK_BINARY=${KESTRELMARK_BINARY:-${BUILD_DIR:-$root/build}/kestrelmark}
# shellcheck source=../../scripts/lib/node-tests.sh
source "$root/scripts/lib/node-tests.sh"
cd "$here"
# One file at a time; a line per file and the totals, a failing test's whole TAP. Each file's
# TAP stays in BUILD_DIR/live-tests/.
node_tests "live tests" 1 "${BUILD_DIR:-$root/build}/live-tests" --test-timeout=120000 -- ./*.test.mjs
