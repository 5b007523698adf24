# shellcheck shell=bash
# Sourced by tests/web/run.sh and tests/live/run.sh: node's test runner, quiet when green.
#   node_tests LABEL JOBS LOG_DIR [NODE_OPTION...] -- FILE...
# Runs `node --test` on each test file in a process of its own, at most JOBS files at a time
# (as --test-concurrency would), keeps each file's TAP in LOG_DIR/FILE.tap, then prints one line
# per file and the totals. For a file that failed it prints what the file printed, and every
# failing test whole: its TAP from its "# Subtest:" line to the end of its diagnostics; a file
# that failed outside any test (it crashed after its tests) has its whole TAP printed.
# Returns 1 when any file failed.

node_tests() {
  local label=$1 jobs=$2 logs=$3
  shift 3
  local options=()
  while (($#)) && [[ $1 != -- ]]; do
    options+=("$1")
    shift
  done
  shift
  local files=("$@") file name running=0 started=$SECONDS
  mkdir -p "$logs"
  for file in "${files[@]}"; do
    name=$(basename "$file")
    rm -f "$logs/$name.tap" "$logs/$name.status"
    if ((running >= jobs)); then
      wait -n
      running=$((running - 1))
    fi
    {
      status=0
      node --test --test-reporter=tap "${options[@]}" "$file" >"$logs/$name.tap" 2>&1 || status=$?
      echo "$status" >"$logs/$name.status"
    } &
    running=$((running + 1))
  done
  wait

  local failed=0 tests=0 pass=0 fail=0 skipped=0 counts
  for file in "${files[@]}"; do
    name=$(basename "$file")
    # tests, pass, fail, skipped + todo, and the file's line
    counts=$(awk -v name="$name" -v status="$(cat "$logs/$name.status")" '
      /^# tests [0-9]+$/ { tests = $3 }
      /^# pass [0-9]+$/ { pass = $3 }
      /^# fail [0-9]+$/ { fail = $3 }
      /^# (cancelled) [0-9]+$/ { fail += $3 }
      /^# (skipped|todo) [0-9]+$/ { skipped += $3 }
      /^# duration_ms [0-9.]+$/ { ms = $3 }
      END {
        line = sprintf("%-24s %4d tests %6.1f s", name, tests, ms / 1000)
        if (skipped) line = line sprintf(", %d skipped", skipped)
        if (status != 0) line = line sprintf("  FAILED (%d failed, status %d)", fail, status)
        printf "%d %d %d %d %s\n", tests, pass, fail, skipped, line
      }' "$logs/$name.tap")
    read -r t p f s line <<<"$counts"
    tests=$((tests + t)) pass=$((pass + p)) fail=$((fail + f)) skipped=$((skipped + s))
    echo "$line"
    if [[ $(cat "$logs/$name.status") != 0 ]]; then
      failed=1
      failing_tests "$logs/$name.tap"
      echo "(the whole TAP: $logs/$name.tap)"
    fi
  done
  echo "$label: $pass of $tests tests passed, $fail failed, $skipped skipped, in ${#files[@]} files ($((SECONDS - started)) s)"
  return "$failed"
}

# What a failing file printed (node gives a file's own output as comments at the top level,
# whichever test printed it), then its failing tests, each whole; the whole TAP when no test
# failed in it.
failing_tests() {
  awk '
    { line[NR] = $0 }
    /^# / && !/^# Subtest: / && !/^# (tests|suites|pass|fail|cancelled|skipped|todo|duration_ms) [0-9.]+$/ {
      printedByFile[++nprinted] = $0
    }
    END {
      if (nprinted) print "what the file printed:"
      for (i = 1; i <= nprinted; ++i) print printedByFile[i]
      printed = 0
      for (i = 1; i <= NR; ++i) {
        match(line[i], /^ */)
        depth = RLENGTH
        if (line[i] ~ /^ *# Subtest: /) { start[depth] = i; continue }
        if (line[i] !~ /^ *not ok [0-9]+ /) continue
        # The diagnostics: "---" to "..." two columns further in.
        end = i
        pad = sprintf("%" (depth + 2) "s", "")
        if (i < NR && line[i + 1] == pad "---")
          for (end = i + 1; end < NR && line[end] != pad "..."; ++end) {}
        whole = ""
        for (j = i; j <= end; ++j) whole = whole line[j] "\n"
        # A suite that failed because a test inside it did is left to that test.
        if (whole ~ /failureType: .subtestsFailed./) continue
        from = (depth in start && start[depth] < i) ? start[depth] : i
        print ""
        for (j = from; j <= end; ++j) print line[j]
        printed = 1
      }
      if (!printed) for (i = 1; i <= NR; ++i) print line[i]
    }
  ' "$1"
}
