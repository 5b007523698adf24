#!/usr/bin/env bash
# Builds Kestrelmark for the browser into build-web/site/, a folder any static server can serve:
# the page, its loader, the wasm module, the web app manifest and icons, the webfont and the
# service worker, every file but the page, the manifest and the worker under a content-hashed
# name, with the names in one file map (files.HASH.js); build-web/stage holds the same files
# under their plain names. Also builds build-web/wasm/kestrelmark-node.js, the
# script driver for Node (`node build-web/wasm/kestrelmark-node.js --script FILE ...`).
# Installs what it needs first, only what is missing: Debian's emscripten, fonttools and brotli
# (WOFF2), chromium for the tests, and the tests' npm packages from tests/web/package-lock.json.
# --release also writes the site as a versioned archive to deploy, build-web/kestrelmark-site-
# VERSION.tar.gz (VERSION: the top CMakeLists.txt's project(VERSION); docs/deploy.md).
# Environment: WEB_BUILD_DIR (default build-web), WEB_JOBS (default 8), WEB_EXCEPTIONS (ON/OFF,
# default OFF: see docs/web.md), WEB_SKIP_NPM=1 to leave the tests' packages alone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
release=0
for arg in "$@"; do
  case $arg in
    --release) release=1 ;;
    *) echo "usage: scripts/web.sh [--release]" >&2; exit 2 ;;
  esac
done
out=${WEB_BUILD_DIR:-$root/build-web}
jobs=${WEB_JOBS:-8}

packages=(emscripten binaryen cmake make nlohmann-json3-dev fonts-dejavu-core python3-fonttools python3-brotli
          chromium nodejs)
# shellcheck source=lib/packages.sh
source "$root/scripts/lib/packages.sh"
install_packages web "${packages[@]}"

# npm comes with Node itself; Debian's npm package would conflict with it, so it is never installed.
tests="$root/tests/web"
if [ "${WEB_SKIP_NPM:-}" != 1 ] && { [ ! -f "$tests/node_modules/.package-lock.json" ] ||
     [ "$tests/package-lock.json" -nt "$tests/node_modules/.package-lock.json" ]; }; then
  echo "web: installing the tests' npm packages"
  (cd "$tests" && npm ci --no-audit --no-fund --loglevel=error)
fi

# The wasm: emscripten's linker runs acorn from Debian's node-acorn.
export NODE_PATH=/usr/share/nodejs
mkdir -p "$out/include"
rm -rf "$out/include/nlohmann"
cp -r /usr/include/nlohmann "$out/include/nlohmann"
emcmake cmake -S "$root/backends/web" -B "$out/wasm" -DCMAKE_BUILD_TYPE=MinSizeRel -DKESTRELMARK_WERROR=ON \
  -DKESTRELMARK_WEB_INCLUDE="$out/include" -DKESTRELMARK_WEB_EXCEPTIONS="${WEB_EXCEPTIONS:-OFF}" >/dev/null
cmake --build "$out/wasm" -j "$jobs"
# The app's version, as the wasm project read it from the top CMakeLists.txt.
app_version=$(cat "$out/wasm/version.txt")

# The site is staged under its plain names, made afresh each time so that nothing of an earlier
# build lingers in it, then served from build-web/site under content-hashed names (below).
stage="$out/stage"
site="$out/site"
rm -rf "$stage"
mkdir -p "$stage/fonts" "$stage/icons"
sed "s|@APP_VERSION@|$app_version|g" "$root/backends/web/shell/index.html" >"$stage/index.html"
cp "$root/backends/web/shell/loader.js" "$root/backends/web/shell/manifest.webmanifest" "$root/backends/web/shell/sw.js" "$stage/"
cp "$out/wasm/kestrelmark-app.js" "$out/wasm/kestrelmark-app.wasm" "$stage/"
# The tests' module (the headless program behind the page's script hook) stands beside the site,
# never in it: the tests' server serves it under test/.
rm -rf "$out/test"
mkdir -p "$out/test"
cp "$out/wasm/kestrelmark-script.js" "$out/wasm/kestrelmark-script.wasm" "$out/test/"
/usr/bin/python3 "$root/backends/web/shell/icons.py" "$stage/icons"

# DejaVu Sans, as the desktop draws with it, in two parts per weight: Latin (loaded before the
# first frame) and Latin Extended (loaded when a name needs it). Unhinted: phones scale text
# without hinting, and it halves the files.
# Read through ${!part} below.
# shellcheck disable=SC2034
latin='U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+2000-206F,U+2074,U+20AC,U+2122,U+2190-2193,U+21C4,U+2212,U+2215,U+25B2,U+25B6,U+25BC,U+25C0,U+FEFF,U+FFFD'
# shellcheck disable=SC2034
latin_ext='U+0100-024F,U+0259,U+1E00-1EFF,U+2020,U+20A0-20AB,U+20AD-20CF,U+2113,U+2C60-2C7F,U+A720-A7FF'
for face in DejaVuSans DejaVuSans-Bold; do
  for part in latin latin_ext; do
    /usr/bin/python3 -m fontTools.subset "/usr/share/fonts/truetype/dejavu/$face.ttf" --unicodes="${!part}" \
      --flavor=woff2 --layout-features=kern,liga --no-hinting --drop-tables+=FFTM \
      --output-file="$stage/fonts/$face-${part//_/-}.woff2"
  done
done

# The live feed's JavaScript, the mqtt client the spectators' board uses: live.js, outside the
# first view and outside the service worker's first list, loaded and stored only once a join
# link has set the page up as a table's scorer.
live="$root/backends/web/live"
if [ ! -f "$live/node_modules/.package-lock.json" ] || [ "$live/package-lock.json" -nt "$live/node_modules/.package-lock.json" ]; then
  (cd "$live" && npm ci --no-audit --no-fund --loglevel=error)
fi
(cd "$live" && node_modules/.bin/esbuild feed.js --bundle --format=iife --platform=browser --minify \
  --target=chrome109,firefox115,safari15 --legal-comments=none --log-level=warning --outfile="$stage/live.js")

# The site: every file but the page, the manifest and the worker under a content-hashed name, the
# names in one file map that the page and the worker read, and the worker's precache list, its
# build version (a hash of the whole site and its code: any change makes a new cache) and the
# app's version (backends/web/shell/hash-site.mjs).
version=$(node "$root/backends/web/shell/hash-site.mjs" "$stage" "$site" --app-version "$app_version" --live live.js)

echo "web: built $site (Kestrelmark $app_version, build $version)"
if ((release)); then
  echo "web: the release archive $("$root/scripts/lib/site-archive.sh" "$site" "$app_version" "$out")"
fi
