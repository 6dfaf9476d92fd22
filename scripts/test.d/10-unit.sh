# The library, the tool and the whole test suite in a normal build.
set -euo pipefail
build="$MOLVA_BUILD_ROOT/release"
cmake -S "$MOLVA_SRC" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$MOLVA_JOBS"
ctest --test-dir "$build" --output-on-failure -j "$MOLVA_JOBS"
