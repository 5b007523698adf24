#!/usr/bin/env bash
# The live scores' tests: installs what they need (Debian's mosquitto, mosquitto-clients,
# chromium, openssl and iproute2 when missing; the npm packages of spectators/, tests/live/ and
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
mode=test
if [[ ${1:-} == --no-install ]]; then install=0; shift; fi
if [[ ${1:-} == load ]]; then mode=load; shift; fi

command -v node >/dev/null && command -v npm >/dev/null ||
  { echo "live tests: node and npm (Node.js 20 or later) are needed" >&2; exit 1; }

if ((install)); then
  packages=(mosquitto mosquitto-clients chromium openssl iproute2)
  # shellcheck source=../../scripts/lib/packages.sh
  source "$root/scripts/lib/packages.sh"
  # Where systemd runs, the mosquitto package also starts a system broker on 1883; the tests use free ports.
  install_packages "live tests" "${packages[@]}"
  for dir in "$root/spectators" "$here" "$root/tools"; do
    npm ci --prefix "$dir" --no-audit --no-fund --loglevel=error >/dev/null
  done
fi

(cd "$root/spectators" && npm run --silent build)

if [[ $mode == load ]]; then
  # Thousands of connections: one descriptor each in the load process and in the broker.
  ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
  exec node "$here/load.mjs" "$@"
fi
export KESTRELMARK_BINARY=${KESTRELMARK_BINARY:-${BUILD_DIR:-$root/build}/kestrelmark}
cd "$here"
exec node --test --test-concurrency=1 --test-timeout=120000 ./*.test.mjs
