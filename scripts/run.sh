#!/usr/bin/env bash
# Sets up and builds when needed, then runs the app: `scripts/run.sh` opens the window;
# any option is passed on (`scripts/run.sh --headless --script match.txt`, `--help`).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" >&2
exec "${BUILD_DIR:-$root/build}/kestrelmark" "$@"
