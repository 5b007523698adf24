# shellcheck shell=bash
# Sourced by the scripts that build and test: a green step is quiet, a failing one is loud.
#   quietly COMMAND...        runs COMMAND; its output is shown, whole, only when it fails
#   COMMAND 2>&1 | no_progress
#                             passes a build's output through without the progress lines of
#                             CMake's generators ("[ 42%] Building ...", "[12/345] Linking ...");
#                             warnings, errors and whatever else the build says pass on whole
#   ctest_summary             reads ctest's output (with --output-on-failure): prints every line
#                             of a test that did not pass, one line per label (the test program)
#                             and ctest's own totals and lists, and nothing of the passing tests

quietly() {
  local log status=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 || status=$?
  if ((status)); then
    cat "$log"
    echo "($1 failed with status $status)"
  fi
  rm -f "$log"
  return "$status"
}

no_progress() {
  sed -u -E -e '/^\[ *[0-9]+%\] /d' -e '/^\[[0-9]+\/[0-9]+\] /d' \
    -e '/^Consolidate compiler generated dependencies of target /d'
}

ctest_summary() {
  awk '
    # A result: "12/940 Test  #3: Name .....   Passed    0.01 sec". What follows a result that
    # is not a pass or a skip, up to the next test, is that test'"'"'s output.
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      failing = $0 !~ /(Passed|\*\*\*Skipped) +[0-9.]+ sec$/
      if (failing) print ""
      if (failing) print
      next
    }
    /^ +Start +[0-9]+: / { failing = 0; next }
    /^[0-9]+% tests passed, / { failing = 0 }
    failing { print; next }
    /^Internal ctest changing into directory: / || /^Test project / || /^Total Test time/ || /^$/ { next }
    /^Label Time Summary:$/ { labels = 1; next }
    labels && / = +[0-9.]+ sec\*proc \([0-9]+ tests?\)$/ {
      match($0, /\([0-9]+ tests?\)$/)
      count = substr($0, RSTART + 1, RLENGTH - 2)
      split($0, parts, "=")
      sub(/ +$/, "", parts[1])
      seconds = parts[2]
      sub(/ sec.*/, "", seconds)
      programs[++nprograms] = sprintf("%-28s %10s %8.1f s", parts[1], count, seconds)
      next
    }
    { labels = 0 }
    /tests passed, [0-9]+ tests? failed out of [0-9]+/ { totals = $0; next }
    { rest[++nrest] = $0 }
    END {
      for (i = 1; i <= nprograms; ++i) print programs[i]
      for (i = 1; i <= nrest; ++i) print rest[i]
      if (totals != "") print totals
    }
  '
}
