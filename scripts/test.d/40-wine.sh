# The Windows DLL: build MOLVA32.DLL and its tests with mingw-w64, run them
# under Wine (objdump check of the exports, the platform tests, loading by
# ordinal and name), then run the table of calls through libmolva.so and
# through MOLVA32.DLL and compare the transcripts and the files they leave.
set -euo pipefail
windows="$MOLVA_BUILD_ROOT/mingw"
linux="$MOLVA_BUILD_ROOT/release"

cmake -S "$MOLVA_SRC" -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$MOLVA_SRC/cmake/mingw-i686.cmake"
cmake --build "$windows" -j "$MOLVA_JOBS"
# The first test to start Wine creates its prefix (a few seconds, once).
ctest --test-dir "$windows" --output-on-failure -j "$MOLVA_JOBS"

# The Linux side: the tree of 10-unit.sh (only what the comparison needs is
# built when that step did not run).
cmake -S "$MOLVA_SRC" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$linux" -j "$MOLVA_JOBS" --target molva molva_calls molva_call_fixtures
MOLVA_WINDOWS_BUILD_DIR="$windows" ctest --test-dir "$linux" --output-on-failure -R '^calls_'
