#!/usr/bin/env bash
# Runs the browser build's tests: the wasm core under Node against the native driver, and the site
# in headless Chromium. Run after scripts/web.sh (which builds build-web/ and installs chromium)
# and a native build (scripts/setup.sh); installs tools/' npm packages from its lockfile when they
# are missing or older than it.
# Environment: WEB_BUILD_DIR (default build-web), BUILD_DIR (the native build, default build),
# KESTRELMARK_NATIVE (the native binary, default BUILD_DIR/kestrelmark), CHROMIUM (default: on PATH).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export WEB_BUILD_DIR=${WEB_BUILD_DIR:-$root/build-web}
export KESTRELMARK_NATIVE=${KESTRELMARK_NATIVE:-${BUILD_DIR:-$root/build}/kestrelmark}
for need in "$WEB_BUILD_DIR/site/sw.js" "$WEB_BUILD_DIR/test/kestrelmark-script.js" "$WEB_BUILD_DIR/wasm/kestrelmark-node.js"; do
  [ -e "$need" ] || { echo "web tests: $need is missing: run scripts/web.sh first" >&2; exit 2; }
done
[ -x "$KESTRELMARK_NATIVE" ] || { echo "web tests: no native driver at $KESTRELMARK_NATIVE: run scripts/setup.sh first" >&2; exit 2; }
# shellcheck source=../../scripts/lib/node-tests.sh
source "$root/scripts/lib/node-tests.sh"
# shellcheck source=../../scripts/lib/quiet.sh
source "$root/scripts/lib/quiet.sh"
tools=$root/tools
if [ ! -f "$tools/node_modules/.package-lock.json" ] || [ "$tools/package-lock.json" -nt "$tools/node_modules/.package-lock.json" ]; then
  (cd "$tools" && quietly npm ci --no-audit --no-fund --loglevel=error)
fi
cd "$root/tests/web"
# A line per file and the totals; a failing test's whole TAP. Each file's TAP stays in test-results/.
node_tests "web tests" 3 "$WEB_BUILD_DIR/test-results" -- \
  core.test.mjs shell.test.mjs offline.test.mjs update.test.mjs release.test.mjs app.test.mjs tabs.test.mjs store.test.mjs look.test.mjs accessibility.test.mjs
