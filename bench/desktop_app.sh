#!/usr/bin/env bash
# Desktop app benchmarks (measurements, not tests), in a real window under a private Xvfb
# unless KESTRELMARK_XVFB=0 and DISPLAY is set:
#   1. time from process start to the first drawn frame (the app's own figure, and from the
#      launch as seen from outside), over five starts;
#   2. CPU time of the idle scoreboard with its set clock running, over SECONDS, against the
#      same with --always-redraw;
#   3. peak memory (VmHWM) of both runs, and the idle scoreboard's resident memory (VmRSS)
#      against a bare SDL2 window's (bench/bare_window), whose start is measured as the app's.
# Usage: bench/desktop_app.sh [SECONDS]   (default 60). Environment: BUILD_DIR (default build;
# a RelWithDebInfo or Release build gives the figures worth keeping), SDL_AUDIODRIVER, BARE_WINDOW
# (default the build's bench/kestrelmark_bare_window, for a build without one).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
app="${BUILD_DIR:-$root/build}/kestrelmark"
bare=${BARE_WINDOW:-${BUILD_DIR:-$root/build}/bench/kestrelmark_bare_window}
seconds=${1:-60}
work=$(mktemp -d)
export KESTRELMARK_XVFB=${KESTRELMARK_XVFB:-1}
# shellcheck source=scripts/xvfb-session.sh
source "$root/scripts/xvfb-session.sh"
xvfb_start
trap 'kill "${XVFB_PID:-0}" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"
# Not the machine's live.conf either: the app would publish to its broker while measured.
export XDG_CONFIG_HOME="$work/config"

now_ns() { date +%s%N; }
# CPU time of every thread of a process so far, in nanoseconds: the scheduler's own count of
# the time each thread ran (utime and stime come in whole clock ticks of 10 ms, too coarse for
# an idle loop that runs a few milliseconds a minute).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%.0f", sum }'; }
peak_kb() { awk '/VmHWM/ { print $2 }' "/proc/$1/status"; }
resident_kb() { awk '/VmRSS/ { print $2 }' "/proc/$1/status"; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

echo "## start to first frame"
inside=() outside=()
for run in 1 2 3 4 5; do
  rm -rf "$work/state"
  log="$work/start-$run.log"
  start=$(now_ns)
  "$app" --screenshot-after 0.3 "$work/start.png" 2>"$log" &
  pid=$!
  until grep -q "first frame after" "$log" 2>/dev/null; do sleep 0.002; done
  seen=$(now_ns)
  wait "$pid"
  inside+=("$(sed -n 's/.*first frame after \([0-9]*\) ms.*/\1/p' "$log" | head -1)")
  outside+=("$(((seen - start) / 1000000))")
done
renderer=$(sed -n 's/.*drawn with \(.*\), first frame.*/\1/p' "$work/start-1.log")
echo "renderer: $renderer"
echo "first frame, as the app measures it (ms): ${inside[*]}; median $(printf '%s\n' "${inside[@]}" | median)"
echo "first frame seen in its log, from the launch (ms): ${outside[*]}; median $(printf '%s\n' "${outside[@]}" | median)"

bare_rss=
if [[ -x $bare ]]; then
  echo "## a bare SDL2 window"
  inside=() outside=()
  for run in 1 2 3 4 5; do
    log="$work/bare-$run.log"
    start=$(now_ns)
    "$bare" 2>"$log" &
    pid=$!
    until grep -q "first frame after" "$log" 2>/dev/null; do sleep 0.002; done
    seen=$(now_ns)
    if ((run == 5)); then
      sleep 3
      bare_rss=$(resident_kb "$pid")
    fi
    kill "$pid"
    wait "$pid" || true
    inside+=("$(sed -n 's/.*first frame after \([0-9]*\) ms.*/\1/p' "$log" | head -1)")
    outside+=("$(((seen - start) / 1000000))")
  done
  echo "first frame, as it measures it (ms): ${inside[*]}; median $(printf '%s\n' "${inside[@]}" | median)"
  echo "first frame seen in its log, from the launch (ms): ${outside[*]}; median $(printf '%s\n' "${outside[@]}" | median)"
  awk -v r="$bare_rss" 'BEGIN { printf "resident memory 3 s after its first frame: %.1f MB\n", r / 1024 }'
fi

echo "## idle scoreboard, ${seconds} s"
# A match in its first set: the scoreboard opens on it and its clock runs.
"$app" --headless --store "$work/match.db" --script "$root/tests/fixtures/scripts/singles-to-scoreboard.txt" >/dev/null
measure() {
  cp "$work/match.db" "$work/run.db"
  rm -f "$work/run.db-wal" "$work/run.db-shm"
  "$app" --scene GamePlay --store "$work/run.db" --network on "$@" 2>"$work/run.log" &
  local pid=$!
  sleep 2
  local before wall resident
  resident=$(resident_kb "$pid")
  before=$(cpu_ns "$pid")
  wall=$(now_ns)
  sleep "$seconds"
  local used elapsed
  used=$(($(cpu_ns "$pid") - before))
  elapsed=$(($(now_ns) - wall))
  local peak
  peak=$(peak_kb "$pid")
  kill "$pid"
  wait "$pid" || true
  echo "$used $elapsed $peak $resident"
}
read -r idle_cpu idle_wall idle_peak idle_rss < <(measure)
read -r busy_cpu busy_wall busy_peak _ < <(measure --always-redraw)
awk -v ic="$idle_cpu" -v iw="$idle_wall" -v bc="$busy_cpu" -v bw="$busy_wall" -v ip="$idle_peak" -v bp="$busy_peak" 'BEGIN {
  printf "sleeping loop:    %.3f s of CPU in %.1f s (%.2f %% of one core), peak memory %.1f MB\n", ic / 1e9, iw / 1e9, 100 * ic / iw, ip / 1024
  printf "--always-redraw:  %.3f s of CPU in %.1f s (%.2f %% of one core), peak memory %.1f MB\n", bc / 1e9, bw / 1e9, 100 * bc / bw, bp / 1024
  printf "the sleeping loop uses %.1f %% of the CPU time of --always-redraw\n", 100 * ic / bc
}'
awk -v r="$idle_rss" 'BEGIN { printf "idle scoreboard, resident memory 2 s after it opened: %.1f MB\n", r / 1024 }'
if [[ -n $bare_rss ]]; then
  awk -v r="$idle_rss" -v b="$bare_rss" 'BEGIN { printf "that is %.2f x the bare window'"'"'s\n", r / b }'
fi
