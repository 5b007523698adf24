#!/usr/bin/env bash
# Sets up and builds the app alone (not the tests) when needed, then runs it: `scripts/run.sh`
# opens the window; any option is passed on (`scripts/run.sh --headless --script match.txt`,
# `--help`).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_TARGET=kestrelmark "$root/scripts/setup.sh" >&2
exec "${BUILD_DIR:-$root/build}/kestrelmark" "$@"
