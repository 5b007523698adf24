#!/usr/bin/env bash
# The probing, bounded, under AddressSanitizer and UBSan: the monkey tester on a few seeds and
# the two fuzz targets (the scene loader, the script driver) for a short while each.
# Environment:
#   BUILD_DIR      the sanitizer build that holds the monkey (default build-asan; made when missing)
#   FUZZ_DIR       the clang build of the fuzz targets (default build-fuzz)
#   MONKEY_SEED    the first seed (default 1), MONKEY_SEEDS how many (4), MONKEY_STEPS each (2500)
#   FUZZ_SECONDS   how long each fuzz target runs (default 60)
#   PROBE_OUT      where failing scripts and crashing inputs are kept (default $FUZZ_DIR/findings)
# Exits 1 when any probe failed, after printing what replays it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build=${BUILD_DIR:-$root/build-asan}
fuzz=${FUZZ_DIR:-$root/build-fuzz}
out=${PROBE_OUT:-$fuzz/findings}
seed=${MONKEY_SEED:-1}
seeds=${MONKEY_SEEDS:-4}
steps=${MONKEY_STEPS:-2500}
seconds=${FUZZ_SECONDS:-60}
jobs=$(($(nproc) < 8 ? $(nproc) : 8))

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS="suppressions=$root/tests/lsan-suppressions.txt"

# A build's output is shown only when it fails.
# shellcheck source=lib/quiet.sh
source "$root/scripts/lib/quiet.sh"

# The monkey in the sanitizer build (setup.sh installs what the build needs, clang among it).
BUILD_DIR="$build" BUILD_TYPE=Debug BUILD_TARGET=kestrelmark_monkey \
  CMAKE_ARGS="-DKESTRELMARK_WERROR=ON -DKESTRELMARK_SANITIZE=ON -DKESTRELMARK_BENCH=OFF ${CMAKE_ARGS:-}" \
  quietly "$root/scripts/setup.sh"
rm -rf "$out"
mkdir -p "$out/monkey"

# Whatever still runs when the script stops early goes with it.
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT

echo "== the monkey: seeds $seed to $((seed + seeds - 1)), $steps steps each"
pids=()
for ((n = 0; n < seeds; n++)); do
  "$build/tests/probe/kestrelmark_monkey" --seed $((seed + n)) --steps "$steps" --out "$out/monkey" \
    >"$out/monkey/seed-$((seed + n)).log" 2>&1 &
  pids+=($!)
done

# The fuzz targets: clang 14's libFuzzer, every source instrumented, ASan and UBSan on, asserts kept.
quietly cmake -S "$root" -B "$fuzz" -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" -DKESTRELMARK_SANITIZE=ON -DKESTRELMARK_FUZZ=ON \
  -DKESTRELMARK_WERROR=ON -DKESTRELMARK_BENCH=OFF
quietly cmake --build "$fuzz" -j "$jobs" --target kestrelmark_fuzz_sceneloader kestrelmark_fuzz_scriptdriver

failed=0
for i in "${!pids[@]}"; do
  log="$out/monkey/seed-$((seed + i)).log"
  if wait "${pids[$i]}"; then
    sed -n '1p' "$log"
  else
    failed=1
    echo "monkey seed $((seed + i)) FAILED:"
    cat "$log"
  fi
done

echo "== fuzzing the scene loader and the script driver, $seconds s each"
# Each target starts from its own seeds and the project's real scenes or scripts, copied into a
# corpus of the run's own, so that the committed seeds stay as they are.
corpus="$root/tests/probe/fuzz/corpus"
mkdir -p "$out/scene/corpus" "$out/script/corpus"
cp "$corpus"/scene/* "$root"/scenes/*.json "$root"/tests/fixtures/*.json "$out/scene/corpus/"
cp "$corpus"/script/* "$root"/tests/fixtures/scripts/*.txt "$out/script/corpus/"
fuzzers=()
for kind in scene script; do
  target=$([ $kind = scene ] && echo sceneloader || echo scriptdriver)
  "$fuzz/tests/probe/kestrelmark_fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
    -print_final_stats=1 -dict="$root/tests/probe/fuzz/$kind.dict" -artifact_prefix="$out/$kind/" \
    "$out/$kind/corpus" >"$out/$kind/fuzz.log" 2>&1 &
  fuzzers+=("$!:$target:$kind")
done
for entry in "${fuzzers[@]}"; do
  IFS=: read -r pid target kind <<<"$entry"
  if wait "$pid"; then
    grep -E "^stat::number_of_executed_units|^Done" "$out/$kind/fuzz.log" | tr '\n' ' '
    echo "($target)"
  else
    failed=1
    echo "fuzz target $target FAILED; the input that shows it, and the end of its log:"
    for crash in "$out/$kind"/crash-* "$out/$kind"/leak-* "$out/$kind"/timeout-* "$out/$kind"/oom-*; do
      [ -e "$crash" ] || continue
      echo "  $crash (replay: $fuzz/tests/probe/kestrelmark_fuzz_$target $crash)"
      od -c "$crash" | head -20
    done
    tail -n 60 "$out/$kind/fuzz.log"
  fi
done

if ((failed)); then
  echo "probing FAILED (findings in $out)"
  exit 1
fi
echo "probing passed"
