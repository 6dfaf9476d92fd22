# The micro-benchmarks build, and each runs briefly (a smoke run: the
# figures are not judged here).
set -euo pipefail
build="$MOLVA_BUILD_ROOT/bench"
cmake -S "$MOLVA_SRC" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOLVA_BUILD_BENCH=ON \
  -DMOLVA_BUILD_TESTS=OFF -DMOLVA_BUILD_CLI=OFF
cmake --build "$build" -j "$MOLVA_JOBS" --target molva_bench
"$build/bin/molva_bench" --benchmark_min_time=0.01
