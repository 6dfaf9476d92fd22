# packages: build fuzz
# A short run of every libFuzzer target (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer), each seeded from the test fixtures and the
# shared corpus. Any crash, leak, hang or violated property fails the step;
# the input that caused it is kept in the run folder (see README.md,
# "Fuzzing", to turn it into a regression fixture).
#
# MOLVA_FUZZ_SECONDS: the length of each run (default 60; 30 on a machine
# of fewer than 6 jobs, where the six runs cannot all go at once).
set -euo pipefail
source "$(dirname "$0")/common.sh"
build="$MOLVA_BUILD_ROOT/fuzz"
run="$MOLVA_BUILD_ROOT/fuzz-run"
default_seconds=60
[ "$MOLVA_JOBS" -ge 6 ] || default_seconds=30
seconds="${MOLVA_FUZZ_SECONDS:-$default_seconds}"

molva_configure "$build" RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DMOLVA_BUILD_FUZZERS=ON -DMOLVA_SANITIZE=address,undefined -DMOLVA_BUILD_TESTS=OFF -DMOLVA_BUILD_CLI=OFF
molva_build "$build" molva_fuzz_read molva_fuzz_edit molva_fuzz_wave molva_fuzz_jpeg molva_fuzz_mmr molva_fuzz_dib \
  molva_fuzz_seeds

rm -rf "$run"
mkdir -p "$run"
"$build/bin/molva_fuzz_seeds" "$run/seeds"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Each target runs on one core: up to MOLVA_JOBS of them at once.
targets=(read edit wave jpeg mmr dib)
fuzz() {
  local target=$1 status=0
  mkdir -p "$run/$target/corpus" "$run/$target/artifacts"
  (cd "$run/$target" && "$build/bin/molva_fuzz_$target" -max_total_time="$seconds" -max_len=32768 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$run/$target/artifacts/" \
    corpus "$run/seeds/$target" >"$run/$target/log" 2>&1) || status=$?
  echo "$status" >"$run/$target/status"
}
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$MOLVA_JOBS" ]; then
    wait -n
    running=$((running - 1))
  fi
  echo "--- molva_fuzz_$target, $seconds s"
  fuzz "$target" &
  running=$((running + 1))
done
wait

status=0
for target in "${targets[@]}"; do
  if [ "$(cat "$run/$target/status")" != 0 ]; then
    grep -E "property violated|ERROR|SUMMARY" "$run/$target/log" || true
    tail -n 40 "$run/$target/log"
    echo "molva_fuzz_$target failed; the input is in $run/$target/artifacts/"
    status=1
  fi
  echo "molva_fuzz_$target: $(grep -E "^stat::(number_of_executed_units|average_exec_per_sec)" "$run/$target/log" |
    tr -s ' \n' ' ')"
done
exit $status
