#!/usr/bin/env bash
# The lint that CI runs before the tests; it fails on any finding. Three checks over the files
# git tracks:
#   - every C++ file with clang-format, against the committed .clang-format (fix: clang-format -i)
#   - every shell script (*.sh, and the files that start with a sh or bash #! line) with shellcheck
#   - the JavaScript (*.js, *.mjs, outside node_modules/ and dist/) with the prettier that
#     tools/package.json pins and tools/.prettierrc (fix: prettier --write)
# A clean check prints one line; a check with findings prints them all. Installs Debian's
# clang-format and shellcheck, and tools/' npm packages (npm ci), when they are missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=lib/packages.sh
source "$root/scripts/lib/packages.sh"
# shellcheck source=lib/quiet.sh
source "$root/scripts/lib/quiet.sh"
install_packages lint clang-format shellcheck

failed=0
# check NAME WHAT COMMAND...: one line when COMMAND finds nothing, its findings when it does.
check() {
  local name=$1 what=$2
  shift 2
  if quietly "$@"; then
    echo "$name: $what clean"
  else
    echo "$name: FAILED"
    failed=1
  fi
}

mapfile -t cpp < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc')
check clang-format "${#cpp[@]} C++ files" clang-format --dry-run -Werror "${cpp[@]}"

mapfile -t shells < <(git ls-files -z | xargs -0 awk '
  FNR == 1 && (FILENAME ~ /\.sh$/ || /^#!.*[\/ ](ba)?sh( |$)/) { print FILENAME }
  { nextfile }')
# -x with SCRIPTDIR: a `# shellcheck source=` line names the sourced file from the script's folder.
check shellcheck "${#shells[@]} shell scripts" shellcheck -x --source-path=SCRIPTDIR "${shells[@]}"

if [ ! -f tools/package.json ]; then
  echo "prettier: skipped: there is no tools/package.json yet to pin it"
else
  if [ ! -x tools/node_modules/.bin/prettier ]; then
    quietly npm ci --prefix tools --no-audit --no-fund --loglevel=error
  fi
  mapfile -t js < <(git ls-files -- '*.js' '*.mjs' ':!:**/node_modules/**' ':!:**/dist/**')
  config=()
  if [ -f tools/.prettierrc ]; then config=(--config tools/.prettierrc); fi
  check prettier "${#js[@]} JavaScript files" tools/node_modules/.bin/prettier --check "${config[@]}" "${js[@]}"
fi

if ((failed)); then
  echo "lint FAILED"
  exit 1
fi
