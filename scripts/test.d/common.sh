# Sourced by the steps of scripts/test.d: where things are, and how a step
# configures, builds and tests a tree. A step runs on its own as well:
#
#   bash scripts/test.d/10-unit.sh
#
# (MOLVA_BUILD_ROOT, MOLVA_JOBS and MOLVA_CORPUS_DIR change the defaults
# below; scripts/bootstrap test runs every step and installs their packages.)
#
# Each purpose builds in a folder of its own under MOLVA_BUILD_ROOT and every
# configure passes every project option, so the steps and the demo can run
# in any order on one machine without one reusing the other's settings.

MOLVA_SRC=${MOLVA_SRC:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
MOLVA_BUILD_ROOT=${MOLVA_BUILD_ROOT:-$MOLVA_SRC/build-ci}
MOLVA_JOBS=${MOLVA_JOBS:-$(nproc)}
# The real camera files; the tests that need them skip themselves (and are
# counted as skipped) when the folder is not there.
MOLVA_CORPUS_DIR=${MOLVA_CORPUS_DIR:-$MOLVA_SRC/../shared/corpus}

# The codec libraries the Windows build cross-compiles
# (cmake/MolvaMingwDeps.cmake): one folder for the steps of a run
# (scripts/bootstrap test empties it when a run starts), the same when a
# step runs on its own.
export MOLVA_MINGW_DEPS_DIR=${MOLVA_MINGW_DEPS_DIR:-$MOLVA_BUILD_ROOT/mingw-deps}

# The release tree with the whole test suite: built and tested by 10-unit.sh,
# and the Linux side of the Windows comparison in 40-wine.sh.
MOLVA_UNIT_TREE="$MOLVA_BUILD_ROOT/unit"

# molva_configure DIR BUILD_TYPE [CMAKE_ARGUMENT...]
# Every project option is given; later arguments override the defaults of
# the test command (warnings are errors, library, tool and tests, nothing
# else).
molva_configure() {
  local dir=$1 type=$2
  shift 2
  cmake -S "$MOLVA_SRC" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DMOLVA_WERROR=ON -DMOLVA_BUILD_TESTS=ON -DMOLVA_BUILD_CLI=ON -DMOLVA_BUILD_FUZZERS=OFF \
    -DMOLVA_BUILD_BENCH=OFF -DMOLVA_SANITIZE= "-DMOLVA_CORPUS_DIR=$MOLVA_CORPUS_DIR" "$@"
}

molva_configure_unit() {
  molva_configure "$MOLVA_UNIT_TREE" Release
}

# molva_build DIR [TARGET...]
molva_build() {
  local dir=$1
  shift
  cmake --build "$dir" -j "$MOLVA_JOBS" ${1:+--target "$@"}
}

# molva_ctest DIR [CTEST_ARGUMENT...]
# Runs the tests of a tree; a selection that finds no test fails. Then says
# how many tests were skipped and why (ctest counts a skipped test as
# passed), and adds that line to the run's summary (MOLVA_SUMMARY, set by
# scripts/bootstrap).
molva_ctest() {
  local dir=$1
  shift
  local results="$dir/ctest-results.xml" status=0
  rm -f "$results"
  ctest --test-dir "$dir" --no-tests=error --output-on-failure -j "$MOLVA_JOBS" \
    --output-junit "$results" "$@" || status=$?
  if [ -f "$results" ]; then
    local summary
    summary=$(molva_skip_summary "$results")
    echo "$summary"
    if [ -n "${MOLVA_SUMMARY:-}" ]; then
      local name
      name=$(basename "$dir")${1:+ ($*)}
      { printf '%s: ' "$name"; echo "$summary"; } >>"$MOLVA_SUMMARY"
    fi
  fi
  return $status
}

# The skipped tests of a JUnit file written by ctest, counted by reason: the
# line after GoogleTest's "Skipped" (the message of GTEST_SKIP), else the
# last line the test printed.
molva_skip_summary() {
  awk -v corpus="$MOLVA_CORPUS_DIR" '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
      gsub(/&amp;/, "\\&", s)
      return s
    }
    /<testcase / { total++; skipped = /status="notrun"/; reason = ""; last = ""; take = 0; next }
    /<\/testcase>/ {
      if (skipped) {
        if (reason == "") reason = last
        if (reason == "") reason = "no reason given"
        if (!(reason in count)) order[++reasons] = reason
        count[reason]++; nskipped++
      }
      skipped = 0; next
    }
    skipped {
      line = $0; sub(/^[ \t]*<system-out>/, "", line); sub(/<\/system-out>.*/, "", line)
      if (take) { reason = unescape(line); take = 0 }
      else if (line ~ /: Skipped$/ && reason == "") take = 1
      else if (line !~ /^\[/ && line !~ /^[ \t]*$/ && line !~ /^[ \t]*<skipped /) last = unescape(line)
    }
    END {
      if (nskipped == 0) { printf "%d tests, none skipped\n", total; exit }
      printf "%d tests, %d skipped:\n", total, nskipped
      for (i = 1; i <= reasons; i++) {
        r = order[i]
        note = r == "no corpus" ? " (the real camera files: MOLVA_CORPUS_DIR=" corpus " has none)" : ""
        printf "  %4d  %s%s\n", count[r], r, note
      }
    }' "$1"
}
