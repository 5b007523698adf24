#!/usr/bin/env bash
# The archive's benchmarks (measurements, not tests), whole processes under /usr/bin/time:
# for an archive of 0, 1,000, 10,000 and 100,000 matches, seeded as the app writes them
# (bench/archive/seed_archive.cpp), the start of the headless driver on the store, the same
# with the MATCHES page opened, and turned four times, and the export as CSV and as JSON
# (time and peak memory); then the file's size against the JSON it holds. With BEFORE set to
# a build of the layout before (a kestrelmark binary), each figure is printed beside that
# build's on the same archive in the layout it reads.
# Usage: bench/archive.sh [RUNS]   (default 5; the median is printed). Environment: BUILD_DIR
# (default build; a Release build gives the figures worth keeping), BEFORE.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
app="$build/kestrelmark"
runs=${1:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/kestrelmark_seed_archive" "$work" 0 1000 10000 100000 | tee "$work/seeded"

: >"$work/empty.txt"
printf 'tap openMatches\nwait 0.5\n' >"$work/open.txt"
{
  printf 'tap openMatches\nwait 0.5\n'
  for _ in 1 2 3 4; do printf 'tap olderMatches\nwait 0.5\n'; done
} >"$work/turn.txt"

# The median of RUNS runs of a command: "SECONDS MEGABYTES" (user + system time, peak memory).
measure() {
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >/dev/null 2>&1 || true
    awk '{ printf "%.3f %.1f\n", $1 + $2, $3 / 1024 }' "$work/time"
  done | sort -n | awk '{ a[NR] = $0 } END { print a[int((NR + 1) / 2)] }'
}
# One line: what is measured, this build's figure and, with BEFORE, the figure before.
row() {
  local what=$1 file=$2
  shift 2
  local seconds megabytes line
  read -r seconds megabytes < <(measure "$app" "$@" --store "$work/$file.db")
  line="now $seconds s, $megabytes MB"
  if [[ -n ${BEFORE:-} ]]; then
    read -r seconds megabytes < <(measure "$BEFORE" "$@" --store "$work/$file-v1.db")
    line+="; before $seconds s, $megabytes MB"
  fi
  printf '%-24s %-16s %s\n' "$what" "$file" "$line"
}
for n in 0 1000 10000 100000; do
  row "start" "archive-$n" --headless --scene MainMenu --script "$work/empty.txt"
  row "MATCHES page opened" "archive-$n" --headless --scene MainMenu --script "$work/open.txt"
  row "and turned four times" "archive-$n" --headless --scene MainMenu --script "$work/turn.txt"
  row "export csv" "archive-$n" --export csv
  row "export json" "archive-$n" --export json
done
for n in 1000 10000 100000; do
  json=$(awk -v n="$n" '$1 == n { print $3 }' "$work/seeded")
  for file in "archive-$n" "archive-$n-v1"; do
    bytes=$(stat -c %s "$work/$file.db")
    awk -v f="$file" -v b="$bytes" -v j="$json" 'BEGIN { printf "%-20s %10d bytes, %.2f x the JSON it holds\n", f, b, b / j }'
  done
done
