#!/usr/bin/env bash
# Runs the same headless scripts on two builds of kestrelmark and compares, byte for byte,
# what each prints, every screenshot and every shared picture: a change that must leave the
# driver's output alone (how and when it draws, say) is checked with it.
# Each script runs as it is, with a screenshot after every line, and with one after every
# fifth line; the date is fixed and every run has a fresh cache folder.
# Usage: scripts/compare-builds.sh OLD_BINARY NEW_BINARY [SCRIPT ...]
#   (default: every script in tests/fixtures/scripts). A script that starts in another scene than
#   the splash says so on a comment line of its own, "# Run it with: kestrelmark --headless
#   --scene NAME ...", and runs with that --scene; a fixture with a line that the new build
#   cannot carry out fails the comparison.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
old=${1:?usage: compare-builds.sh OLD_BINARY NEW_BINARY [SCRIPT ...]}
new=${2:?usage: compare-builds.sh OLD_BINARY NEW_BINARY [SCRIPT ...]}
shift 2
scripts=("$@")
if [[ ${#scripts[@]} -eq 0 ]]; then
  scripts=()
  for f in "$root"/tests/fixtures/scripts/*.txt; do scripts+=("${f#"$root/"}"); done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The script with `screenshot DIR/shot-N.png` after every EVERY-th line that is not blank or a comment.
with_screenshots() {
  awk -v every="$2" -v dir="$3" '{ print } /^[ \t]*(#|$)/ { next } { if (++n % every == 0) print "screenshot " dir "/shot-" n ".png" }' "$1"
}

run() {  # binary script variant out_dir
  local binary=$1 script=$2 variant=$3 out=$4
  mkdir -p "$out/cache" "$out/shots"
  local scene=() named
  named=$(sed -n 's/^# Run it with: .*--scene \([A-Za-z]*\).*/\1/p' "$root/$script" | head -n 1)
  [[ -n $named ]] && scene=(--scene "$named")
  local lines="$out/script.txt"
  case $variant in
    plain) cp "$root/$script" "$lines" ;;
    every) with_screenshots "$root/$script" 1 "$out/shots" > "$lines" ;;
    fifth) with_screenshots "$root/$script" 5 "$out/shots" > "$lines" ;;
  esac
  # The output names the run's own folders; they are written the same way on both sides.
  (cd "$out" && "$binary" --headless "${scene[@]}" --date 2026-12-22 --cache "$out/cache" --script "$lines") \
    | sed "s|$out|RUN|g" > "$out/output.jsonl"
  # A script run from the wrong scene fails line by line and compares nothing: a fixture's
  # lines all carry out on the new build.
  if [[ $variant == plain && $binary == "$new" ]] && grep -q '"error":' "$out/output.jsonl"; then
    echo "ERRORS: $script does not run as it is (from the wrong scene?):" >&2
    grep '"error":' "$out/output.jsonl" | head -n 3 >&2
    exit 1
  fi
}

failed=0
for script in "${scripts[@]}"; do
  for variant in plain every fifth; do
    name=$(basename "$script" .txt)-$variant
    run "$old" "$script" "$variant" "$work/old/$name"
    run "$new" "$script" "$variant" "$work/new/$name"
    files=0
    while IFS= read -r -d '' f; do
      rel=${f#"$work/old/$name/"}
      [[ $rel == script.txt ]] && continue
      files=$((files + 1))
      if ! cmp -s "$f" "$work/new/$name/$rel"; then
        echo "DIFFERS: $name/$rel"
        failed=1
      fi
    done < <(find "$work/old/$name" -type f -print0)
    extra=$(comm -13 <(cd "$work/old/$name" && find . -type f | sort) <(cd "$work/new/$name" && find . -type f | sort))
    if [[ -n $extra ]]; then
      echo "ONLY IN THE NEW RUN: $name: $extra"
      failed=1
    fi
    echo "$name: $files files compared"
  done
done
if [[ $failed -ne 0 ]]; then
  echo "the two builds differ"
  exit 1
fi
echo "the two builds print and draw the same"
